#include "platform/media/FramePacing.h"

#include <algorithm>
#include <cmath>

namespace vexa::media {

namespace {
// Frames fetched up to this many latencies after a change were fetched into a pipeline
// still busy with frames of the stride before.
constexpr double settling = 3;
// How much of the newest frame's time the smoothed latency takes in.
constexpr double latencyWeight = 0.25;
// A smaller stride is tried when its share of the compositors' time would stay below this.
constexpr double roomyShare = 0.5;
// A stride chosen after a late frame keeps the compositors busy at most this share of the time.
constexpr double busyShare = 0.85;
} // namespace

void FramePacing::restart(int64_t first, double now) {
    origin_ = first;
    anchorPending_ = false;
    last_.reset();
    quickest_ = 0;
    busy_ = 0;
    changedAt_ = now;
}

void FramePacing::begin(double framesPerSecond, double now) {
    const int afforded = affordable(framesPerSecond, busyShare, quickest_);
    if (quickest_ > 0 && afforded > stride_) return change(afforded, now);
    // The frames drawn while the clock stood were drawn at once, not at its pace: the
    // clock's first frames settle as after a change.
    busy_ = 0;
    changedAt_ = now;
}

int FramePacing::affordable(double framesPerSecond, double share, double drawTime) const {
    const double pace = workers_ / std::max(drawTime, 1e-6) * share;
    return std::clamp(static_cast<int>(std::ceil(framesPerSecond / pace)), 1, largestStride);
}

bool FramePacing::hiccup(double now, double framesPerSecond) const {
    // Unknown pace, a narrower stride on trial, or compositors without room: the stride answers.
    const bool trial = trying_ && now - changedAt_ < calm_;
    return drawTime_ > 0 && !trial && affordable(framesPerSecond, roomyShare, drawTime_) <= stride_;
}

int64_t FramePacing::next(int64_t index) {
    if (anchorPending_) {
        origin_ = last_ ? std::max(index, *last_ + stride_) : index;
        anchorPending_ = false;
    }
    const int64_t from = std::max(index, origin_);
    return origin_ + (from - origin_ + stride_ - 1) / stride_ * stride_;
}

// A frame's fetch and draw on average, with no margin: a frame skipped is a frame
// dropped for certain, while one fetched may still come in time. Just after a start
// the latency still holds the first frames, drawn side by side with a decoder fresh
// from a seek, and a margin on it gave up frames that would have been ready.
double FramePacing::lead() const {
    return latency_;
}

void FramePacing::drawn(double fetchSeconds, double drawSeconds, double now, double waitedSeconds,
                        bool cold) {
    // The wait for a core makes the frame later, so the lead takes it in; the pace does not.
    latency_ += (latency_ > 0 ? latencyWeight : 1) * (fetchSeconds + drawSeconds - latency_);
    const double working = std::max(drawSeconds - waitedSeconds, 0.0);
    busy_ += working;
    warming_ = cold && drawTime_ == 0;
    if (!cold) {
        drawTime_ += (drawTime_ > 0 ? latencyWeight : 1) * (working - drawTime_);
        quickest_ = quickest_ > 0 ? std::min(quickest_, working) : working;
    }
    const double span = now - changedAt_;
    if (stride_ == 1 || span < calm_) return;
    const double share = busy_ / (workers_ * span) * stride_ / (stride_ - 1);
    if (share < roomyShare) {
        change(stride_ - 1, now);
        trying_ = true;
    }
}

void FramePacing::late(uint64_t epoch, double now, double framesPerSecond) {
    if (epoch != epoch_ || warming_ || now - changedAt_ < settling * lead() || hiccup(now, framesPerSecond))
        return;
    if (trying_ && now - changedAt_ < calm_) calm_ = std::min(2 * calm_, longestCalm);
    trying_ = false;
    // Late frames mean every compositor is busy, so their drawing time tells their pace.
    change(std::min(std::max(stride_ + 1, affordable(framesPerSecond, busyShare, drawTime_)), largestStride),
           now);
}

void FramePacing::change(int stride, double now) {
    stride_ = stride;
    ++epoch_;
    anchorPending_ = true;
    busy_ = 0;
    changedAt_ = now;
}

} // namespace vexa::media
