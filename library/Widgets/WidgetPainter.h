#pragma once

#include "Widgets/FaceCache.h"
#include "Widgets/Paint.h"
#include "platform/image/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace vexa::WidgetPainter {

// Each painter draws one widget into a bitmap of exactly its size, every length
// a fixed fraction of that size, and returns null when no bitmap can be made.
// Given a face cache, the parts that do not depend on the value are drawn once
// and reused.

// Top of the speedometer scale for the clip's top speed in display units.
double niceGaugeMax(double displaySpeed);

image::Size labelSize(double height, const std::string& title, const std::optional<std::string>& subtitle);
// A rider's name in a capsule with a coloured dot.
Picture label(double height, const std::string& title, const std::optional<std::string>& subtitle,
              image::Color color);

Picture speedometer(double size, std::optional<double> value, double maxValue, const std::string& unit,
                    image::Color accent, const FaceCache* faces = nullptr);
Picture tachometer(double size, std::optional<double> rpm, double maxRPM, const std::string& text,
                   bool estimated, image::Color accent, const FaceCache* faces = nullptr);
// Positive degrees lean to the right.
Picture leanGauge(double width, double height, std::optional<double> degrees, image::Color accent,
                  const FaceCache* faces = nullptr);

Picture statTile(double width, double height, const std::string& label, const std::string& value,
                 const std::optional<std::string>& unit, image::Color accent, bool dim,
                 const FaceCache* faces = nullptr);
Picture gear(double width, double height, std::optional<int64_t> gear, image::Color accent,
             const FaceCache* faces = nullptr);
// The profile's x and y as chart fractions; `position` is the fraction reached so far.
Picture elevationProfile(double width, double height, const std::vector<double>& x,
                         const std::vector<double>& y, double position, const std::string& value,
                         const std::optional<std::string>& gain, const std::string& unit, image::Color accent,
                         const FaceCache* faces = nullptr);

// The data-trace chart; absent points are gaps.
struct TraceChart {
    std::string title;
    const std::vector<std::optional<image::Point>>* points = nullptr;
    double position = 0;
    std::string value;
    std::string unit;
    std::optional<std::string> low;
    std::string high;
    std::optional<image::Point> now;
    std::optional<image::Point> highPoint;
    double baseline = 0;
};
Picture trace(double width, double height, const TraceChart& chart, image::Color accent,
              const FaceCache* faces = nullptr);

// Lengths below which a scale is not worth more ticks: the speedometer never
// draws more than about this many ticks, whatever its maximum.
inline constexpr double maxTicks = 60;
// The tachometer's scale is held to this many RPM.
inline constexpr double maxTachometerRPM = 30000;

} // namespace vexa::WidgetPainter
