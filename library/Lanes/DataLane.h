#pragma once

#include "Core/ClosedRange.h"
#include "Lanes/DataLaneKind.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexa {

// One quantity of a ride sampled at a fixed rate along the ride timeline.
// Sample i covers [i / rate, (i + 1) / rate); NaN marks a sample without data.
// For band lanes (scene, gear, sounds) a value is a class index into `labels`.
struct DataLane {
    struct Range {
        double lower = 0;
        double upper = 0;
        bool operator==(const Range&) const = default;
    };
    struct Extent {
        float min = 0;
        float max = 0;
        bool operator==(const Extent&) const = default;
    };

    DataLaneKind kind = DataLaneKind::lean;
    double rate = 10;
    std::vector<float> values;
    std::optional<std::vector<float>> secondary;
    std::optional<std::vector<float>> marks;
    std::vector<std::string> labels;
    Range range;
    std::optional<double> baseline;
    std::optional<std::string> unit;

    size_t count() const { return values.size(); }
    double duration() const { return static_cast<double>(values.size()) / rate; }

    std::optional<size_t> index(double time) const;
    std::optional<float> value(double time) const;
    // Smallest and largest finite value over [start, end]; covers at least the sample under start.
    std::optional<Extent> extent(double start, double end) const;
    // The largest magnitude of a finite value over the time windows (the
    // largest lean to either side); windows with a NaN bound are skipped.
    std::optional<double> largest(const std::vector<ClosedRange>& ranges) const;
    std::optional<float> peak(const std::optional<std::vector<float>>& series, double start,
                              double end) const;

    std::string text(double time) const;
    std::string label(float classValue) const;
    std::string summary() const;

    static std::string sceneName(const std::string& code);
    static std::string ordinal(long long number);
    // Whole number in the user's locale, with grouping.
    static std::string number(float value);

    bool operator==(const DataLane&) const = default;
};

namespace DataLanes {

// Samples per second of every camera and activity lane.
inline constexpr double rate = 10;

// The value at fraction p of the sorted list (nearest rank); absent for an empty list.
std::optional<float> percentile(std::vector<float> values, double p);

} // namespace DataLanes

} // namespace vexa
