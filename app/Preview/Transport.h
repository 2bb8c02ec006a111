#pragma once

#include "platform/media/MediaTime.h"

#include <optional>

namespace vexa::media {
struct PlayerItem;
}

namespace vexa::app::Transport {

// Frame stepping and readouts use the ride's rate, or 30 when none is known (1 or less).
double framesPerSecond(double frameRate);
// round(time × fps), halves away from zero.
long long frameIndex(double time, double frameRate);
// The frame within the current second, never below 0.
long long frameInSecond(double time, double frameRate);

// Where `n` frame steps from the playhead land: on a frame boundary, inside 0…duration.
double stepTarget(double playhead, int n, double frameRate, double duration);
// The playhead moved by `seconds`, inside 0…duration.
double nudgeTarget(double playhead, double seconds, double duration);
// Play from the start again when the playhead stands within 0.1 s of the end.
bool restartsFromZero(double playhead, double duration);

// The media time an exact seek asks for. Times on a 600 timescale often fall just
// before the frame they name (k / 29.97 rounded down), so the seek aims half a tick
// later: the player then shows the frame whose start is at or before t + 1/1200 s.
media::MediaTime exactSeekTime(double seconds);
// Where the frame of `item` that a player shows at `seconds` starts, by the rule of
// exact seeks (the last frame from the end on); `seconds` itself without a video.
double shownFrameTime(const media::PlayerItem& item, double seconds);

// The zoom slider (0 = whole ride, 1 = 3 s), logarithmic in the span.
double zoomSliderValue(std::optional<double> span, double duration);
// Rides of 3 s or less do not zoom by the slider.
bool sliderZooms(double duration);
// The span a slider value asks for; none is the whole ride.
std::optional<double> zoomSliderSpan(double value, double duration);
// One zoom press moves the span by 1.6.
double zoomedInSpan(std::optional<double> span, double duration);
double zoomedOutSpan(std::optional<double> span, double duration);
bool canZoomIn(std::optional<double> span, double duration);

} // namespace vexa::app::Transport
