/*
 * Stateless arithmetic behind frame stepping, seeking and timeline zoom. The frame functions take
 * their rate from framesPerSecond, so steps and readouts share one frame grid. shownFrameTime
 * reuses exactSeekTime to tell which frame such a seek lands on. The zoom functions treat an empty
 * span as the whole ride.
 */
#include "app/Preview/Transport.h"

#include "platform/media/Player.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::Transport {

double framesPerSecond(double frameRate) {
    return frameRate > 1 ? frameRate : 30;
}

long long frameIndex(double time, double frameRate) {
    return std::llround(time * framesPerSecond(frameRate));
}

long long frameInSecond(double time, double frameRate) {
    const double fps = framesPerSecond(frameRate);
    const long long secondStart = std::llround(fps * std::trunc(time));
    // A negative time truncates towards zero: -0.5 s at 30 fps is frame -15 against a start of 0,
    // hence the floor.
    return std::max(0LL, frameIndex(time, frameRate) - secondStart);
}

double stepTarget(double playhead, int n, double frameRate, double duration) {
    const double fps = framesPerSecond(frameRate);
    // The playhead is rounded to a frame before stepping: 1.02 s at 30 fps is frame 31, so one
    // step gives 32/30 s.
    const double t = static_cast<double>(std::llround(fps * playhead) + n) / fps;
    return std::clamp(t, 0.0, std::max(duration, 0.0));
}

double nudgeTarget(double playhead, double seconds, double duration) {
    return std::clamp(playhead + seconds, 0.0, std::max(duration, 0.0));
}

bool restartsFromZero(double playhead, double duration) {
    return playhead >= duration - 0.1;
}

media::MediaTime exactSeekTime(double seconds) {
    // Casting NaN or infinity to an integer is undefined, so such times count as 0.
    const double ticks = std::isfinite(seconds) ? std::round(std::max(seconds, 0.0) * 600) : 0;
    return {static_cast<int64_t>(ticks) * 2 + 1, 1200};
}

double shownFrameTime(const media::PlayerItem& item, double seconds) {
    if (!item.videoComposition) return seconds;
    const media::VideoComposition& video = *item.videoComposition;
    const int64_t frames = video.frameCount(item.endTime());
    if (frames == 0) return seconds;
    return video.frameTime(std::clamp<int64_t>(video.frameIndex(exactSeekTime(seconds)), 0, frames - 1))
        .seconds();
}

double zoomSliderValue(std::optional<double> span, double duration) {
    // A 300 s ride showing 30 s gives log(0.1) / log(0.01) = 0.5, and zoomSliderSpan turns 0.5
    // back into 30 s. At exactly 3 s the divisor would be 0.
    if (!span || duration <= 3) return 0;
    return std::log(*span / duration) / std::log(3 / duration);
}

bool sliderZooms(double duration) {
    return duration > 3;
}

std::optional<double> zoomSliderSpan(double value, double duration) {
    if (value <= 0.001) return std::nullopt;
    return duration * std::pow(3 / duration, value);
}

double zoomedInSpan(std::optional<double> span, double duration) {
    return span.value_or(duration) / 1.6;
}

double zoomedOutSpan(std::optional<double> span, double duration) {
    return span.value_or(duration) / 0.625;
}

bool canZoomIn(std::optional<double> span, double duration) {
    return span.value_or(duration) > 3.01;
}

} // namespace vexa::app::Transport
