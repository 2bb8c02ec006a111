#pragma once

#include "Lanes/RideExtras.h"
#include "Telemetry/TelemetrySeries.h"
#include "Telemetry/UnitSystem.h"
#include "Widgets/WidgetKind.h"
#include "platform/image/Geometry.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexa {

// One channel sampled across a clip for the data-trace chart, its points as
// fractions of the chart (absent where the channel has no value). Values are
// in the channel's raw unit: m/s, W, bpm, rpm, degrees (right positive), g.
struct TraceData {
    TraceChannel channel = TraceChannel::speed;
    std::vector<double> times;
    std::vector<std::optional<image::Point>> points;
    double low = 0;
    double high = 0;
    image::Point highPoint;
    double yMin = 0;
    double yMax = 1;

    static bool available(TraceChannel channel, const TelemetrySeries& series, const RideExtras& extras);
    static std::optional<double> value(TraceChannel channel, const TelemetrySeries& series,
                                       const RideExtras& extras, double t);
    // `samples` + 1 evenly spread times over `range`; absent for an empty range
    // or fewer than two values.
    static std::optional<TraceData> make(TraceChannel channel, const TelemetrySeries& series,
                                         const RideExtras& extras, std::pair<double, double> range,
                                         int samples);

    std::string format(double value, UnitSystem units) const;
    std::string unit(UnitSystem units) const;
    // Height of the zero line for lean, else 0.
    double baseline() const;
};

} // namespace vexa
