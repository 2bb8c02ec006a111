#include "Publish/PlaceName.h"

#include "platform/format/UnicodeText.h"

#include <vector>

namespace vexa {
namespace {

std::string_view trimmedPart(const std::optional<std::string>& part) {
    return part ? format::trimWhiteSpace(*part) : std::string_view();
}

} // namespace

std::string PlaceName::shortName(PlaceDetail detail) const {
    std::vector<const std::optional<std::string>*> candidates;
    switch (detail) {
    case PlaceDetail::area:
        candidates = {&name, &town, &region};
        break;
    case PlaceDetail::town:
        candidates = {&town, &region};
        break;
    case PlaceDetail::region:
        candidates = {&region, &country};
        break;
    case PlaceDetail::none:
        break;
    }
    for (const auto* part : candidates)
        if (const std::string_view text = trimmedPart(*part); !text.empty()) return std::string(text);
    return "";
}

std::string PlaceName::full(PlaceDetail detail) const {
    std::string text = shortName(detail);
    if (detail == PlaceDetail::region || detail == PlaceDetail::none) return text;
    const std::string_view state = trimmedPart(region);
    if (state.empty() || state == text || text.empty()) return text;
    return text + ", " + std::string(state);
}

JSON PlaceName::toJSON() const {
    JSON json = JSON::object();
    for (const auto& [key, part] : {std::pair{"name", &name}, std::pair{"town", &town},
                                    std::pair{"region", &region}, std::pair{"country", &country}})
        if (*part) json[key] = **part;
    return json;
}

PlaceName PlaceName::fromJSON(const JSON& value, const std::string& path, bool* cut) {
    const JSONObjectReader reader(value, path);
    const auto line = cappedReader(longestLine, cut);
    return PlaceName{
        .name = reader.optional("name", line),
        .town = reader.optional("town", line),
        .region = reader.optional("region", line),
        .country = reader.optional("country", line),
    };
}

} // namespace vexa
