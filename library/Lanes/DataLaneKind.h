#pragma once

#include "Activity/ActivityMetric.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace vexa {

// The lanes stacked under the filmstrip, in display order.
enum class DataLaneKind {
    lean,
    gForce,
    audio,
    scene,
    brightness,
    power,
    heartRate,
    cadence,
    elevation,
    gradient,
    temperature,
    rpm,
    gear,
    sounds,
};

inline constexpr std::array<DataLaneKind, 14> allDataLaneKinds = {
    DataLaneKind::lean,       DataLaneKind::gForce,   DataLaneKind::audio,       DataLaneKind::scene,
    DataLaneKind::brightness, DataLaneKind::power,    DataLaneKind::heartRate,   DataLaneKind::cadence,
    DataLaneKind::elevation,  DataLaneKind::gradient, DataLaneKind::temperature, DataLaneKind::rpm,
    DataLaneKind::gear,       DataLaneKind::sounds,
};

// Stored and coded (JSON, settings) by this raw value, which is also its id.
std::string_view rawValue(DataLaneKind kind);
std::optional<DataLaneKind> dataLaneKind(std::string_view raw);

std::string_view title(DataLaneKind kind);
std::string_view group(DataLaneKind kind);
std::string_view help(DataLaneKind kind);
// FourCC keys of the camera sensor streams the lane is built from.
std::vector<std::string_view> sources(DataLaneKind kind);
// The activity channel the lane is built from.
std::optional<ActivityMetric> metric(DataLaneKind kind);
bool fromActivity(DataLaneKind kind);
bool fromEngine(DataLaneKind kind);

} // namespace vexa
