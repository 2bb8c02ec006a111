/*
 * Words a place at the detail a post asks for, and stores and reads it as JSON. The wording
 * methods walk the parts in order of preference and treat a blank part like a missing one. The
 * storing methods go over one table of keys and members instead, and there a part that is present
 * but blank still counts and is written.
 */
#include "Publish/PlaceName.h"

#include "platform/format/UnicodeText.h"

#include <array>
#include <utility>
#include <vector>

namespace vexa {
namespace {

// Every part under its key, in one place: the place is read and written from
// it and its bound goes over it, so a part added here is counted by all three.
constexpr std::array<std::pair<const char*, std::optional<std::string> PlaceName::*>, 4> placeParts{{
    {"name", &PlaceName::name},
    {"town", &PlaceName::town},
    {"region", &PlaceName::region},
    {"country", &PlaceName::country},
}};

// The view points into the part itself, so it holds only while the place is unchanged; callers
// copy it before returning.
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
    // Pointers keep the order of preference without copying the parts. With `none` the list stays
    // empty and the loop falls through to "".
    for (const auto* part : candidates)
        if (const std::string_view text = trimmedPart(*part); !text.empty()) return std::string(text);
    return "";
}

std::string PlaceName::full(PlaceDetail detail) const {
    std::string text = shortName(detail);
    if (detail == PlaceDetail::region || detail == PlaceDetail::none) return text;
    const std::string_view state = trimmedPart(region);
    // At `town` detail a place with only the region "Colorado" already has that as its short form,
    // so this avoids "Colorado, Colorado". Both sides are trimmed, so stray spaces do not hide the
    // match.
    if (state.empty() || state == text || text.empty()) return text;
    return text + ", " + std::string(state);
}

std::size_t PlaceName::bytesBound() const {
    std::size_t bytes = prettyTextBound({}); // its own name and braces
    for (const auto& [key, part] : placeParts)
        if (this->*part) bytes += prettyTextBound(*(this->*part));
    return bytes;
}

JSON PlaceName::toJSON() const {
    JSON json = JSON::object();
    for (const auto& [key, part] : placeParts)
        if (this->*part) json[key] = *(this->*part);
    return json;
}

PlaceName PlaceName::fromJSON(const JSON& value, const std::string& path, bool* cut) {
    const JSONObjectReader reader(value, path);
    const auto line = cappedReader(longestLine, cut);
    PlaceName place;
    // All parts share one line reader and so one `cut` flag, which tells that something was
    // shortened but not which part.
    for (const auto& [key, part] : placeParts)
        place.*part = reader.optional(key, line);
    return place;
}

} // namespace vexa
