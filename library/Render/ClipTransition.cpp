/*
 * Describes the kinds of transition and builds, parses and stores the one at a cut. Names, symbols
 * and default lengths come from a single table indexed by the enum value, and the two name lookups
 * turn a table index back into a kind. Text and JSON input both end in make, which gives cuts no
 * length and brings other lengths into range.
 */
#include "Render/ClipTransition.h"

#include "platform/format/DecimalNumber.h"
#include "platform/format/FixedNumber.h"

#include <algorithm>
#include <cmath>

namespace vexa {
namespace {
// The raw name is what toJSON writes and fromJSON looks up. The cliNames must be lower case with
// hyphens, the form into which transitionKindForCLIName brings its input.
struct KindInfo {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    double defaultDuration;
    std::string_view help;
    std::array<std::string_view, 5> cliNames; // empty names unused
};
// The rows must follow the order of TransitionKind, since info indexes by the enum value and the
// lookups cast the index back. A new kind needs its row at the same place.
constexpr std::array<KindInfo, 6> kinds = {{
    {"cut", "Cut", "scissors", 0, "Straight to the next clip. Best on the beat.", {"cut", "none"}},
    {"dissolve",
     "Dissolve",
     "circle.lefthalf.filled",
     0.8,
     "Blends one clip into the next. For slow, scenic stretches.",
     {"dissolve", "crossfade", "fade", "mix"}},
    {"dip-to-black",
     "Dip to Black",
     "moon.fill",
     1.0,
     "Fades to black, then up on the next clip. For a jump to another ride or day.",
     {"dip-to-black", "dip", "black", "dip-black", "diptoblack"}},
    {"flash",
     "Flash",
     "bolt.fill",
     0.4,
     "A quick white flash. For impact and beat drops.",
     {"flash", "white", "dip-to-white"}},
    {"whip",
     "Whip",
     "wind",
     0.4,
     "A fast blurred slide sideways. High energy.",
     {"whip", "whip-pan", "swipe"}},
    {"zoom",
     "Zoom",
     "arrow.up.left.and.arrow.down.right",
     0.5,
     "A blurred zoom through the middle. For speed.",
     {"zoom", "punch", "cross-zoom"}},
}};
const KindInfo& info(TransitionKind kind) {
    return kinds[static_cast<size_t>(kind)];
}

double unit(double v) {
    return v > 0 ? (v < 1 ? v : 1) : 0; // NaN: 0
}
// Flat at both ends, so a fade starts and stops gently: 0.25 gives 0.156 and 0.5 gives 0.5. Input
// outside 0...1 is clamped first.
double smoothstep(double v) {
    const double c = unit(v);
    return c * c * (3 - 2 * c);
}

std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}
} // namespace

std::string_view rawValue(TransitionKind kind) {
    return info(kind).raw;
}
std::string_view title(TransitionKind kind) {
    return info(kind).title;
}
std::string_view symbol(TransitionKind kind) {
    return info(kind).symbol;
}
std::string_view help(TransitionKind kind) {
    return info(kind).help;
}
double defaultDuration(TransitionKind kind) {
    return info(kind).defaultDuration;
}

// An exact match, case included, unlike the lookup for typed names below.
std::optional<TransitionKind> transitionKind(std::string_view raw) {
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].raw == raw) return static_cast<TransitionKind>(i);
    return std::nullopt;
}

std::optional<TransitionKind> transitionKindForCLIName(std::string_view name) {
    std::string word(name);
    // Brings typed names into the form of the table, so "Dip_To Black" becomes "dip-to-black".
    // Only ASCII letters are lowered.
    for (char& c : word)
        c = c == '_' || c == ' ' ? '-' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    for (size_t i = 0; i < kinds.size(); ++i)
        for (auto cli : kinds[i].cliNames)
            if (!cli.empty() && cli == word) return static_cast<TransitionKind>(i);
    return std::nullopt;
}

// The first opacity fades out and the second fades in as progress runs from 0 to 1.
OverlayOpacity overlayOpacity(TransitionKind kind, double progress) {
    switch (kind) {
    case TransitionKind::dissolve:
    case TransitionKind::whip:
    case TransitionKind::zoom: {
        // The exchange happens between 0.3 and 0.7 of the transition, and the two always add up to
        // 1: progress 0.4 gives about 0.84 and 0.16.
        const double s = smoothstep((progress - 0.3) / 0.4);
        return {1 - s, s};
    }
    case TransitionKind::dipToBlack:
        // One after the other: the first is gone at the middle, where both are 0, and only then
        // does the second rise. Progress 0.25 gives 0.5 and 0.
        return {1 - smoothstep(2 * progress), smoothstep(2 * progress - 1)};
    case TransitionKind::cut:
    case TransitionKind::flash:
        break;
    }
    // A hard switch, with the midpoint itself already on the second side.
    return progress < 0.5 ? OverlayOpacity{1, 0} : OverlayOpacity{0, 1};
}

double clampTransitionDuration(double seconds) {
    // Negated so that NaN ends at the lower limit instead of passing through.
    if (!(seconds > TransitionDurationRange::lower)) return TransitionDurationRange::lower;
    if (seconds > TransitionDurationRange::upper) return TransitionDurationRange::upper;
    return seconds;
}

const ClipTransition ClipTransition::cut{TransitionKind::cut, 0};

ClipTransition ClipTransition::make(TransitionKind kind, std::optional<double> duration) {
    // Any length given for a cut is dropped, so a cut made here has duration 0.
    if (kind == TransitionKind::cut) return cut;
    // A length that is no number means nothing was chosen.
    if (duration && !std::isfinite(*duration)) duration.reset();
    // The default of the kind is used only when no length was given; zero or a negative length is
    // raised to the lower limit.
    return {kind, clampTransitionDuration(duration.value_or(defaultDuration(kind)))};
}

std::string ClipTransition::summary() const {
    if (isCut()) return "Cut";
    return std::string(title(kind)) + " " + format::fixed(duration, 1) + " s";
}

std::optional<ClipTransition> ClipTransition::parse(std::string_view text) {
    const size_t colon = text.find(':');
    std::string_view pieces[2];
    int count = 0;
    // Empty pieces are skipped, so "dissolve:" means the default length, while "dip: 1.5s" yields
    // the kind and 1.5 seconds.
    for (std::string_view piece :
         {text.substr(0, colon),
          colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1)})
        if (!piece.empty()) pieces[count++] = trimmedBlanks(piece);
    if (count == 0) return std::nullopt;
    const auto kind = transitionKindForCLIName(pieces[0]);
    if (!kind) return std::nullopt;
    if (count == 1) return make(*kind);
    std::string number(pieces[1]);
    // Removes the letter wherever it stands, so "1.5s" reads as 1.5.
    std::erase(number, 's');
    const auto seconds = format::parseDecimal(number);
    // A length of zero or less is refused here, where make would quietly raise it.
    if (!seconds || !(*seconds > 0)) return std::nullopt;
    return make(*kind, *seconds);
}

JSON ClipTransition::toJSON() const {
    JSON json = {{"kind", rawValue(kind)}};
    // A cut is stored by its kind alone, since make gives it length 0 again on reading.
    if (!isCut()) json["duration"] = duration;
    return json;
}

ClipTransition ClipTransition::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    const auto kind = object.optional("kind", enumReader(transitionKind));
    // An absent kind means a cut and an absent duration the default of the kind. The duration is
    // read even for a cut, then dropped by make.
    return make(kind.value_or(TransitionKind::cut), object.optional("duration", readNumber));
}

} // namespace vexa
