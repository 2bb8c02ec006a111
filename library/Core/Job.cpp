/*
 * Stops long jobs on request and reports how far they are. Each reporter maps its own 0...1 onto a
 * span of the whole job, and the parts cut from it share one state, so order and thinning hold
 * across stages.
 */
#include "Core/Job.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vexa {
namespace {

// Smallest step passed on: a long export reports a few hundred times, not once per frame.
constexpr double minimumStep = 1.0 / 500;

} // namespace

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw Cancelled();
}

struct Progress::State {
    std::mutex mutex;
    Function function;
    double last = -1; // nothing reported yet
};

Progress::Progress(Function function, double from, double to) : from_(from), to_(to) {
    // Without a function state_ stays null, and every later call returns at once.
    if (!function) return;
    state_ = std::make_shared<State>();
    state_->function = std::move(function);
}

void Progress::operator()(double fraction) const {
    if (!state_ || std::isnan(fraction)) return;
    const double value = std::clamp(from_ + (to_ - from_) * std::clamp(fraction, 0.0, 1.0), 0.0, 1.0);
    std::lock_guard lock(state_->mutex);
    if (value <= state_->last) return;
    // The first report and 1 pass whatever the step: after 0.5, 0.501 is dropped and 0.503 goes
    // through.
    if (value < 1 && state_->last >= 0 && value - state_->last < minimumStep) return;
    state_->last = value;
    state_->function(value);
}

Progress Progress::part(double from, double to) const {
    Progress stage = *this;
    const double span = to_ - from_;
    stage.from_ = from_ + span * std::clamp(from, 0.0, 1.0);
    stage.to_ = from_ + span * std::clamp(to, 0.0, 1.0);
    return stage;
}

} // namespace vexa
