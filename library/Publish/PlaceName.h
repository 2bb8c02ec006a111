#pragma once

#include "Core/JSONCoding.h"
#include "Publish/PublishChoices.h"

#include <cstddef>
#include <optional>
#include <string>

namespace vexa {

// A looked-up place: its own name (a park, a trailhead), town, state or
// region, and country; any part may be missing.
struct PlaceName {
    std::optional<std::string> name;
    std::optional<std::string> town;
    std::optional<std::string> region;
    std::optional<std::string> country;

    // The first non-blank part the detail asks for, trimmed; "" when none.
    std::string shortName(PlaceDetail detail) const;
    // The short form with ", " and the region after it for `area` and `town`,
    // unless the region is blank or already is the short form.
    std::string full(PlaceDetail detail) const;

    // At least the bytes the place takes in its file, counted without
    // encoding it: a keystroke's check reads it.
    std::size_t bytesBound() const;

    // Missing parts are left out; on reading a missing or null key is a missing part.
    JSON toJSON() const;
    // A part longer than a field takes is cut, and sets `cut` when given.
    static PlaceName fromJSON(const JSON& value, const std::string& path, bool* cut = nullptr);

    bool operator==(const PlaceName&) const = default;
};

} // namespace vexa
