/*
 * Reduces a place service's answer to the four parts a post can name. Town and country are taken
 * as they come, while the region is cut from the tail of the town with its context, where a US
 * state's code is spelled out through a fixed table. The item's own name is kept only when it adds
 * something to the address and the town. The answer's time zone is not carried over.
 */
#include "Publish/PlaceAnswer.h"

#include "platform/format/UnicodeText.h"

#include <array>
#include <utility>

namespace vexa {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 51> usStates = {{
    {"AL", "Alabama"},        {"AK", "Alaska"},         {"AZ", "Arizona"},
    {"AR", "Arkansas"},       {"CA", "California"},     {"CO", "Colorado"},
    {"CT", "Connecticut"},    {"DE", "Delaware"},       {"DC", "Washington, D.C."},
    {"FL", "Florida"},        {"GA", "Georgia"},        {"HI", "Hawaii"},
    {"ID", "Idaho"},          {"IL", "Illinois"},       {"IN", "Indiana"},
    {"IA", "Iowa"},           {"KS", "Kansas"},         {"KY", "Kentucky"},
    {"LA", "Louisiana"},      {"ME", "Maine"},          {"MD", "Maryland"},
    {"MA", "Massachusetts"},  {"MI", "Michigan"},       {"MN", "Minnesota"},
    {"MS", "Mississippi"},    {"MO", "Missouri"},       {"MT", "Montana"},
    {"NE", "Nebraska"},       {"NV", "Nevada"},         {"NH", "New Hampshire"},
    {"NJ", "New Jersey"},     {"NM", "New Mexico"},     {"NY", "New York"},
    {"NC", "North Carolina"}, {"ND", "North Dakota"},   {"OH", "Ohio"},
    {"OK", "Oklahoma"},       {"OR", "Oregon"},         {"PA", "Pennsylvania"},
    {"RI", "Rhode Island"},   {"SC", "South Carolina"}, {"SD", "South Dakota"},
    {"TN", "Tennessee"},      {"TX", "Texas"},          {"UT", "Utah"},
    {"VT", "Vermont"},        {"VA", "Virginia"},       {"WA", "Washington"},
    {"WV", "West Virginia"},  {"WI", "Wisconsin"},      {"WY", "Wyoming"},
}};

// "Boulder, CO" gives "Colorado", and "Lyon, France" keeps "France" because the table has no such
// code. A text without a comma gives no region; one that ends in a comma gives an empty region,
// which PlaceName passes over as blank.
std::optional<std::string> regionOf(const std::optional<std::string>& cityWithContext) {
    if (!cityWithContext) return std::nullopt;
    const size_t comma = cityWithContext->rfind(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::string_view tail =
        format::trimSpacesAndTabs(std::string_view(*cityWithContext).substr(comma + 1));
    if (auto state = usStateName(tail)) return std::string(*state);
    return std::string(tail);
}

bool startsWithNumber(std::string_view text) {
    // Four bytes hold the longest UTF-8 code point, so the first character is whole even when the
    // cut splits a later one. Only that first one is tested.
    const std::u32string points = format::codePoints(text.substr(0, 4));
    return !points.empty() && format::isNumber(points.front());
}

} // namespace

// The returned view points at a string literal of the table, so it stays valid after `code` is
// gone.
std::optional<std::string_view> usStateName(std::string_view code) {
    for (const auto& [key, name] : usStates)
        if (key == code) return name;
    return std::nullopt;
}

PlaceName placeName(const PlaceAnswer& answer) {
    PlaceName place{.name = answer.name,
                    .town = answer.city,
                    .region = regionOf(answer.cityWithContext),
                    .country = answer.regionName};
    if (place.name) {
        const std::string& name = *place.name;
        // A name like "12 Main St" is an address rather than a place. An empty name also goes
        // whenever there is a short address, since every text starts with it. `name` refers into
        // `place.name`, so it must not be read after the reset.
        if (startsWithNumber(name) || (answer.shortAddress && answer.shortAddress->starts_with(name)) ||
            (place.town && *place.town == name))
            place.name.reset();
    }
    return place;
}

} // namespace vexa
