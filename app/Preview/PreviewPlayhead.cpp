/*
 * Holds the playhead value and numbers the seeks, so that only the newest seek's landing lets the
 * player's reports move the value again.
 */
#include "app/Preview/PreviewPlayhead.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vexa::app {

PreviewPlayhead::PreviewPlayhead(Seek seek) : seek_(std::move(seek)) {}

void PreviewPlayhead::seek(double seconds, std::function<void()> then) {
    const uint64_t id = ++seekID_;
    seeking_ = true;
    value_ = seconds;
    seek_(seconds, [this, id, then = std::move(then)] {
        // If seek 2 overtakes seek 1, a reply to 1 finds seekID_ at 2 and leaves seeking_ set; its
        // `then` runs all the same.
        if (id == seekID_) seeking_ = false;
        if (then) then();
    });
}

void PreviewPlayhead::reset(double seconds) {
    // Makes the reply to an earlier seek stale.
    ++seekID_;
    seeking_ = false;
    value_ = seconds;
}

bool PreviewPlayhead::follow(double seconds) {
    if (seeking_ || !std::isfinite(seconds)) return false;
    value_ = seconds;
    return true;
}

double PreviewPlayhead::resumeTime(double playerTime, bool playing) const {
    return playing && !seeking_ && std::isfinite(playerTime) ? playerTime : value_;
}

double resumeTime(bool hadComposition, double current, double newEnd) {
    if (!hadComposition || !std::isfinite(current)) return 0;
    // A position of 12 with a new end of 8 resumes at 8.
    return std::max(0.0, std::min(current, newEnd));
}

double observedTime(double seconds) {
    return std::isfinite(seconds) ? seconds : 0;
}

} // namespace vexa::app
