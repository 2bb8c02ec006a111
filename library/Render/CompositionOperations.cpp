/*
 * Works out the values a movie's composition is built from: frame length, widget rectangle,
 * speedometer scale, track ends and the line under the rider's name. The functions keep no state
 * between calls and don't build on one another, except that the short subtitle fills in the
 * current locale and time zone and hands over to the long one. Only trimTracks changes its
 * argument.
 */
#include "Render/CompositionOperations.h"

#include "Core/CompositionTime.h"
#include "Widgets/OverlayLayout.h"
#include "Widgets/WidgetPainter.h"
#include "platform/format/DateTimeFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vexa::CompositionFactory {

namespace {

// NTSC rates and the timescale of their 1001-tick frame duration.
constexpr std::array<std::pair<double, int32_t>, 4> ntscRates{{
    {23.976, 24000},
    {29.97, 30000},
    {59.94, 60000},
    {119.88, 120000},
}};

// Above any camera's rate; keeps a huge source rate from overflowing the timescale.
constexpr double fastestRate = 1000;

} // namespace

media::MediaTime frameDuration(double source, std::optional<double> maxFPS) {
    double fps = source > 0 && std::isfinite(source) ? std::fmin(source, fastestRate) : 30;
    // The half frame of slack leaves a source a little over the cap, such as 60.4 under a cap of
    // 60, undivided. A whole divisor keeps the frames evenly spaced: 59.94 capped at 30 gives
    // ceil(1.998) = 2, so 29.97, which the NTSC loop turns into 1001/30000.
    if (maxFPS && std::isfinite(*maxFPS) && *maxFPS > 0 && *maxFPS + 0.5 < fps)
        fps = fps / std::ceil(fps / *maxFPS);
    // The tolerance must stay below 0.024, or a true 24 fps would match 23.976.
    for (const auto& [rate, timescale] : ntscRates)
        if (std::fabs(fps - rate) < 0.02) return {1001, timescale};
    return {1, static_cast<int32_t>(std::fmax(std::round(fps), 1))};
}

image::Rect widgetArea(image::Size renderSize, const image::Insets& safeInsets, double scale) {
    const double w = renderSize.width, h = renderSize.height;
    const double left = std::fmax(safeInsets.left * w, 0), top = std::fmax(safeInsets.top * h, 0);
    const double right = std::fmin((1 - safeInsets.right) * w, w),
                 bottom = std::fmin((1 - safeInsets.bottom) * h, h);
    const double margin = 40 * scale * OverlayLayout::unit(renderSize);
    return {left + margin, top + margin, right - left - 2 * margin, bottom - top - 2 * margin};
}

double gaugeMax(const OverlayConfig& overlay, const TelemetrySeries& series, const TimeMap& timeMap) {
    if (const auto stored = overlay.usableGaugeMax()) return *stored;
    double top = 0;
    if (series.isValid() && !series.speed().empty()) {
        const auto [first, last] = timeMap.sourceBounds();
        const auto [lo, hi] = series.indexRange(first, last);
        const auto& speed = series.speed();
        // The upper index is included, hence <=; the size check stops a range that reaches past
        // the samples.
        for (size_t i = lo; i <= hi && i < speed.size(); ++i)
            top = std::max(top, speed[i]);
    }
    return WidgetPainter::niceGaugeMax(speed(overlay.units, top));
}

void trimTracks(media::Composition& composition, double seconds) {
    const media::MediaTime end = compositionTime(seconds);
    for (const media::CompositionTrack& track : composition.tracks()) {
        const media::MediaTime trackEnd = track.timeRange().endExclusive();
        if (trackEnd > end) composition.track(track.trackID())->removeTimeRange({end, trackEnd - end});
    }
}

std::string subtitle(const Ride& ride, double seconds) {
    return subtitle(ride, seconds, format::currentLocale(), format::currentTimeZone());
}

std::string subtitle(const Ride& ride, double seconds, const std::string& locale,
                     const std::string& timeZone) {
    const std::optional<Date> start = ride.startDate();
    // A time that is not finite also gives the name, as no date can be made from it.
    if (!start || !std::isfinite(seconds)) return ride.name();
    const Date at = *start + std::chrono::duration<double>(seconds);
    return format::formatPattern(at, "MMM d \u00b7 h:mm a", locale, timeZone);
}

} // namespace vexa::CompositionFactory
