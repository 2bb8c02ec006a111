#pragma once

#include "Telemetry/UnitSystem.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// The three choices that shape how a post's facts are gathered and worded.
// Each is stored as its raw value; a text that names no case does not read.

// Whether facts cover the whole ride or just the video.
enum class FactScope { ride, video };
// Units of the numbers in a post's texts.
enum class PublishUnits { imperial, metric, both };
// How much of a place a post's texts name.
enum class PlaceDetail { area, town, region, none };

inline constexpr std::array<FactScope, 2> allFactScopes = {FactScope::ride, FactScope::video};
inline constexpr std::array<PublishUnits, 3> allPublishUnits = {PublishUnits::imperial, PublishUnits::metric,
                                                                PublishUnits::both};
inline constexpr std::array<PlaceDetail, 4> allPlaceDetails = {PlaceDetail::area, PlaceDetail::town,
                                                               PlaceDetail::region, PlaceDetail::none};

std::string_view rawValue(FactScope scope);
std::string_view rawValue(PublishUnits units);
std::string_view rawValue(PlaceDetail detail);
std::string_view title(FactScope scope);
std::string_view title(PublishUnits units);
std::string_view title(PlaceDetail detail);
std::optional<FactScope> factScope(std::string_view raw);
std::optional<PublishUnits> publishUnits(std::string_view raw);
std::optional<PlaceDetail> placeDetail(std::string_view raw);

// The post's units for the display unit system; never `both`.
PublishUnits publishUnits(UnitSystem units);

} // namespace vexa
