#pragma once

#include "Align/TimeMap.h"
#include "Project/Ride.h"
#include "Telemetry/TelemetrySeries.h"
#include "Widgets/OverlayConfig.h"
#include "platform/image/Geometry.h"
#include "platform/media/Composition.h"
#include "platform/media/MediaTime.h"

#include <optional>
#include <string>

namespace vexa::CompositionFactory {

// The output frame duration: the source rate divided by a whole number to stay
// at or under the cap, NTSC rates kept exact. A rate that is not above 0 counts
// as 30 fps; a cap that is not finite and above 0 is ignored.
media::MediaTime frameDuration(double source, std::optional<double> maxFPS);

// The rectangle widgets are laid out in: the safe area less a margin of 40
// pixels at 1080p, growing with the frame and the overlay's scale.
image::Rect widgetArea(image::Size renderSize, const image::Insets& safeInsets, double scale);

// The speedometer's full scale in display units: the overlay's own when it is
// finite and above 0, else a round value above the top speed over the map's
// source times.
double gaugeMax(const OverlayConfig& overlay, const TelemetrySeries& series, const TimeMap& timeMap);

// Cuts every track of the composition at `seconds`.
void trimTracks(media::Composition& composition, double seconds);

// The text under a rider's name: the date and time at `seconds` into the ride
// ("Mar 1 · 9:15 AM") in the user's locale and time zone, or the ride's name
// when its start is unknown.
std::string subtitle(const Ride& ride, double seconds);
std::string subtitle(const Ride& ride, double seconds, const std::string& locale,
                     const std::string& timeZone);

} // namespace vexa::CompositionFactory
