#pragma once

#include "Publish/PlaceName.h"

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// What a place service says of a position, before it is reduced to a
// PlaceName: the item's own name and short address, the town, the town with
// its context ("Boulder, CO"), the country and the time zone's identifier.
struct PlaceAnswer {
    std::optional<std::string> name = {};
    std::optional<std::string> shortAddress = {};
    std::optional<std::string> city = {};
    std::optional<std::string> cityWithContext = {};
    std::optional<std::string> regionName = {};
    std::optional<std::string> timeZone = {};

    bool operator==(const PlaceAnswer&) const = default;
};

// The state's usual English name of a USPS code of the 50 states and the
// District of Columbia ("CA" gives "California"), exact upper case only.
std::optional<std::string_view> usStateName(std::string_view code);

// The place an answer names: the town; the region after the last comma of the
// town with context, trimmed of spaces and tabs (a US state's code becomes its
// name); the country; and the item's name unless it starts with a number, the
// short address starts with it or it is the town itself.
PlaceName placeName(const PlaceAnswer& answer);

} // namespace vexa
