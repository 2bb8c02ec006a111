/*
 * Builds timeline entries whose end does not lie before their start. Ride entries are cut to the
 * ride's length, photo entries run from 0 for as long as asked.
 */
#include "Render/MontageSegment.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa {

namespace {

// fmin and fmax drop a NaN operand, so a NaN position never reaches the segment.
double clampedStart(const Ride& ride, double start) {
    return std::fmax(0, std::fmin(ride.duration(), start));
}

double clampedEnd(const Ride& ride, double start, double end) {
    return std::fmax(start, std::fmin(ride.duration(), end));
}

} // namespace

MontageSegment::MontageSegment(std::shared_ptr<const Ride> ride, double start_, double end_, Framing framing_,
                               ImageAdjustments adjust_, ClipTransition transition_)
    : source(ride), framing(framing_), adjust(adjust_), transition(transition_) {
    // The ride must not be null. The end is clamped against the start just stored, so 12 to 15 on
    // a 10 s ride becomes 10 to 10.
    start = clampedStart(*ride, start_);
    end = clampedEnd(*ride, start, end_);
}

MontageSegment::MontageSegment(std::shared_ptr<const Photo> photo, double duration, Framing framing_,
                               bool slowZoom_, ImageAdjustments adjust_, ClipTransition transition_)
    : source(std::move(photo)), start(0), end(std::fmax(duration, 0)), framing(framing_), slowZoom(slowZoom_),
      adjust(adjust_), transition(transition_) {}

// Ignores the trimmed end: 20 to 30 of a 60 s ride gives 40.
double MontageSegment::available() const {
    if (const Ride* r = ride()) return r->duration() - start;
    return std::numeric_limits<double>::infinity();
}

const Ride* MontageSegment::ride() const {
    const auto* held = std::get_if<std::shared_ptr<const Ride>>(&source);
    return held ? held->get() : nullptr;
}

const Photo* MontageSegment::photo() const {
    const auto* held = std::get_if<std::shared_ptr<const Photo>>(&source);
    return held ? held->get() : nullptr;
}

MontageSegment MontageSegment::playing(double seconds) const {
    MontageSegment copy = *this;
    if (const Ride* r = ride()) {
        copy.start = clampedStart(*r, start);
        // Measured from the start, so it may pass the old end: 20 to 30 of a 60 s ride, asked for
        // 50 s, now ends at 60.
        copy.end = clampedEnd(*r, copy.start, start + seconds);
        copy.slowZoom = false;
    } else {
        copy.start = 0;
        copy.end = std::fmax(seconds, 0);
    }
    return copy;
}

} // namespace vexa
