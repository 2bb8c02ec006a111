#pragma once

#include "Telemetry/SensorStream.h"

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace vexa::DataLanes {

// A lane sample with no value.
inline constexpr float missing = std::numeric_limits<float>::quiet_NaN();

// Maps one value to another, or drops it (nullopt).
using ValueFilter = std::function<std::optional<float>(float)>;

// Steps of the 10 Hz grid over `duration` seconds, at least one; bounded so a
// corrupt duration cannot ask for an absurd grid (about 4 days).
size_t gridSteps(double duration);
// Per-bin means of one column on the 10 Hz grid; NaN where a bin got nothing.
std::vector<float> bin(const SensorStream& stream, size_t column, size_t steps,
                       const ValueFilter& filter = {});
// Per-bin means of several columns, counting only rows that hold all of them.
std::vector<std::vector<float>> binVectors(const SensorStream& stream, const std::vector<size_t>& columns,
                                           size_t steps);
// Holds the last finite value over the first `limit` samples of each gap.
std::vector<float> fillGaps(std::vector<float> values, size_t limit);
// Centred moving mean of the finite samples; missing samples stay missing.
std::vector<float> smooth(const std::vector<float>& values, int radius);
// Centred moving mode; a sample's own value wins its tie.
std::vector<float> modeFilter(const std::vector<float>& values, int radius);
// The finite samples, in order.
std::vector<float> finiteValues(const std::vector<float>& values);

} // namespace vexa::DataLanes
