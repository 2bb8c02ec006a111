/*
 * Samples one channel of a ride into chart points between 0 and 1, and words its values and units.
 * make() reads samples through value(), finds the extremes, settles yMin and yMax and only then
 * places the points. A live marker must be read through value() and scaled by the same yMin and
 * yMax to sit on the line.
 */
#include "Widgets/TraceData.h"

#include "Widgets/WidgetText.h"

#include <algorithm>
#include <cmath>

namespace vexa {
namespace {

// Meant for the three activity channels only; any other would be read as cadence.
ActivityMetric metricOf(TraceChannel channel) {
    switch (channel) {
    case TraceChannel::power:
        return ActivityMetric::power;
    case TraceChannel::heartRate:
        return ActivityMetric::heartRate;
    default:
        return ActivityMetric::cadence;
    }
}

} // namespace

// Tells whether the channel has a source, not whether it has values: make() can still return
// nothing for an available channel.
bool TraceData::available(TraceChannel channel, const TelemetrySeries& series, const RideExtras& extras) {
    switch (channel) {
    case TraceChannel::speed:
        return series.isValid();
    case TraceChannel::power:
    case TraceChannel::heartRate:
    case TraceChannel::cadence:
        return extras.has(metricOf(channel));
    case TraceChannel::lean:
        return extras.motion.contains(DataLaneKind::lean);
    case TraceChannel::gForce:
        return extras.motion.contains(DataLaneKind::gForce);
    case TraceChannel::rpm:
        return extras.engine.has_value();
    }
    return false;
}

std::optional<double> TraceData::value(TraceChannel channel, const TelemetrySeries& series,
                                       const RideExtras& extras, double t) {
    switch (channel) {
    case TraceChannel::speed: {
        if (!series.isValid()) return std::nullopt;
        const auto state = series.state(t);
        return state.hasFix ? std::optional(state.speed) : std::nullopt;
    }
    case TraceChannel::power:
        return extras.power3s(t);
    case TraceChannel::heartRate:
    case TraceChannel::cadence:
        return extras.value(metricOf(channel), t);
    case TraceChannel::lean:
        return extras.motionValue(DataLaneKind::lean, t);
    case TraceChannel::gForce:
        return extras.motionValue(DataLaneKind::gForce, t);
    case TraceChannel::rpm:
        return extras.rpm(t);
    }
    return std::nullopt;
}

std::optional<TraceData> TraceData::make(TraceChannel channel, const TelemetrySeries& series,
                                         const RideExtras& extras, std::pair<double, double> range,
                                         int samples) {
    const auto [a, b] = range;
    // Written so that a NaN bound is refused as well.
    if (!(a < b) || samples < 1) return std::nullopt;
    const auto n = static_cast<size_t>(samples);
    TraceData data;
    data.channel = channel;
    std::vector<std::optional<double>> values;
    std::optional<size_t> lowIndex, highIndex;
    // `samples` counts steps, so both ends are included: 4 over 0 to 100 gives 0, 25, 50, 75 and
    // 100.
    for (size_t i = 0; i <= n; ++i) {
        const double t = a + (b - a) * static_cast<double>(i) / static_cast<double>(n);
        data.times.push_back(t);
        auto v = value(channel, series, extras, t);
        // A NaN would spoil the comparisons below, so it becomes a gap.
        if (v && !std::isfinite(*v)) v.reset();
        if (v) {
            // The strict comparison keeps the first of equal extremes. The indices refer to
            // entries already in `values`, as the current one is added afterwards.
            if (!lowIndex || *v < *values[*lowIndex]) lowIndex = i;
            if (!highIndex || *v > *values[*highIndex]) highIndex = i;
        }
        values.push_back(v);
    }
    // One value makes no line. Passing this test also means both indices are set for the reads
    // below.
    if (std::count_if(values.begin(), values.end(), [](const auto& v) { return v.has_value(); }) < 2)
        return std::nullopt;
    data.low = *values[*lowIndex];
    data.high = *values[*highIndex];
    switch (channel) {
    case TraceChannel::heartRate: {
        // 120 to 170 is padded by 4 to 116 to 174; a narrow 140 to 150 gets the least pad of 2.
        const double pad = std::max((data.high - data.low) * 0.08, 2.0);
        data.yMin = data.low - pad;
        data.yMax = data.high + pad;
        break;
    }
    case TraceChannel::lean: {
        // Equal reach on both sides puts upright in the middle, and at least 5 keeps small wobbles
        // from filling the chart.
        const double m = std::max({std::abs(data.low), std::abs(data.high), 5.0});
        data.yMin = -m;
        data.yMax = m;
        break;
    }
    default:
        // Keeps 0 on the scale for values above it, and goes lower only for negative ones.
        data.yMin = std::min(data.low, 0.0);
        data.yMax = data.high;
    }
    // A flat channel, such as all zeros, would otherwise make the span 0 and the divisions by it
    // fail.
    if (data.yMax - data.yMin < 1e-6) data.yMax = data.yMin + 1;
    const double span = data.yMax - data.yMin;
    auto fraction = [&](size_t i, double v) {
        return image::Point{static_cast<double>(i) / static_cast<double>(n), (v - data.yMin) / span};
    };
    // A gap keeps its entry, so points and times share indices.
    for (size_t i = 0; i <= n; ++i)
        data.points.push_back(values[i] ? std::optional(fraction(i, *values[i])) : std::nullopt);
    // Lean marks the deeper side: with −42 and 38 the point goes to the −42 sample.
    const bool deeperLow = channel == TraceChannel::lean && std::abs(data.low) > std::abs(data.high);
    data.highPoint = deeperLow ? fraction(*lowIndex, data.low) : fraction(*highIndex, data.high);
    return data;
}

// Takes values in the ride's own units, as value() gives them. Lean loses its sign, so left and
// right read alike.
std::string TraceData::format(double v, UnitSystem units) const {
    switch (channel) {
    case TraceChannel::speed:
        return WidgetText::fixed(speed(units, v), 0);
    case TraceChannel::power:
    case TraceChannel::heartRate:
    case TraceChannel::cadence:
        return WidgetText::grouped(v);
    case TraceChannel::lean:
        return WidgetText::fixed(std::abs(v), 0) + "\u00B0";
    case TraceChannel::gForce:
        return WidgetText::fixed(v, 2);
    case TraceChannel::rpm:
        return WidgetText::grouped(std::round(v / 50) * 50);
    }
    return WidgetText::missing;
}

std::string TraceData::unit(UnitSystem units) const {
    switch (channel) {
    case TraceChannel::speed:
        return std::string(speedUnit(units));
    case TraceChannel::power:
        return "W";
    case TraceChannel::heartRate:
        return "BPM";
    case TraceChannel::cadence:
    case TraceChannel::rpm:
        return "RPM";
    case TraceChannel::lean:
        return "";
    case TraceChannel::gForce:
        return "G";
    }
    return "";
}

// The zero line's height for lean, 0.5 on make()'s symmetric scale: (0 + 42) / 84. Other channels
// use the chart's bottom.
double TraceData::baseline() const {
    if (channel != TraceChannel::lean) return 0;
    return std::clamp((0 - yMin) / (yMax - yMin), 0.0, 1.0);
}

} // namespace vexa
