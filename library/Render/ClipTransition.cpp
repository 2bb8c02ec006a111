#include "Render/ClipTransition.h"

#include <array>

namespace vexa {
namespace {
struct KindInfo {
    std::string_view raw;
    std::string_view title;
    double defaultDuration;
};
constexpr std::array<KindInfo, 6> kinds = {{{"cut", "Cut", 0},
                                            {"dissolve", "Dissolve", 0.8},
                                            {"dip-to-black", "Dip to Black", 1.0},
                                            {"flash", "Flash", 0.4},
                                            {"whip", "Whip", 0.4},
                                            {"zoom", "Zoom", 0.5}}};
const KindInfo& info(TransitionKind kind) {
    return kinds[static_cast<size_t>(kind)];
}
} // namespace

std::string_view rawValue(TransitionKind kind) {
    return info(kind).raw;
}
std::string_view title(TransitionKind kind) {
    return info(kind).title;
}
double defaultDuration(TransitionKind kind) {
    return info(kind).defaultDuration;
}

std::optional<TransitionKind> transitionKind(std::string_view raw) {
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].raw == raw) return static_cast<TransitionKind>(i);
    return std::nullopt;
}

double clampTransitionDuration(double seconds) {
    if (!(seconds > TransitionDurationRange::lower)) return TransitionDurationRange::lower;
    if (seconds > TransitionDurationRange::upper) return TransitionDurationRange::upper;
    return seconds;
}

const ClipTransition ClipTransition::cut{TransitionKind::cut, 0};

ClipTransition ClipTransition::make(TransitionKind kind, std::optional<double> duration) {
    if (kind == TransitionKind::cut) return cut;
    return {kind, clampTransitionDuration(duration.value_or(defaultDuration(kind)))};
}

JSON ClipTransition::toJSON() const {
    JSON json = {{"kind", rawValue(kind)}};
    if (!isCut()) json["duration"] = duration;
    return json;
}

ClipTransition ClipTransition::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    const auto kind = object.optional("kind", enumReader(transitionKind));
    return make(kind.value_or(TransitionKind::cut), object.optional("duration", readNumber));
}

} // namespace vexa
