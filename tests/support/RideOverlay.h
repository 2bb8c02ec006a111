#pragma once

#include "Widgets/OverlayRenderer.h"

#include <memory>

namespace vexa::test {

// The full overlay of a real ride for tests and benchmarks: the ride's GPS,
// power, heart rate, cadence and altitude from a real bike computer's FIT file,
// a second rider from a real GPX track for the gap, motion lanes and an engine
// reading derived from the ride's own speed and turns, and all nineteen widget
// kinds laid out on a width × height frame. The clip starts `clipStart`
// seconds into the ride and lasts `duration` seconds.
struct RideOverlay {
    std::shared_ptr<const OverlayRenderer> renderer;
    double duration = 0;
};

RideOverlay realRideOverlay(int width, int height, double clipStart, double duration);

} // namespace vexa::test
