#pragma once

#include <cstdint>
#include <optional>

namespace vexa::media {

// Which output frames playback draws when the compositors cannot draw them all in
// time: every `stride()`-th frame on a grid from where playback started, so the
// frames shown stay evenly spaced, fetched far enough ahead of the clock that each
// is ready before it is due. When a frame comes late the stride grows, at once to
// what the compositors' pace affords; it shrinks again only once they idle enough
// that a smaller one fits with room to spare, and a smaller stride that failed is
// tried again only after twice the calm. A late frame while the compositors have
// room to spare at their pace is not theirs to answer: a busy machine held the cores
// a moment, or the fetch fell behind, which decodes every frame of the stream
// whatever the stride. It costs the frames it made late and leaves the stride, which
// would only drop more without making any frame sooner. The compositors' pace is
// their time on a core: a draw the machine kept waiting for one says nothing of it.
// Times are seconds of the steady clock, given by the caller. Not locked: the
// player's lock guards it.
class FramePacing {
  public:
    // `workers`: the compositors drawing frames at once, at most one a core.
    explicit FramePacing(int workers) : workers_(workers) {}

    int stride() const { return stride_; }
    // Changes with the stride: frames paced under an older one say nothing of this one.
    uint64_t epoch() const { return epoch_; }

    // Playback starts filling at output frame `first`, the grid's origin; the stride
    // stays, as the machine's pace does.
    void restart(int64_t first, double now);
    // The clock starts, the first frames drawn side by side: widens the grid at once
    // when even the quickest warm one affords no more at `framesPerSecond`. Frames late
    // just after it settle as after a change.
    void begin(double framesPerSecond, double now);

    // The frame on the grid at or after `index`. After a change of stride the grid
    // starts afresh one stride past the frame taken last (or at `index`, if later).
    int64_t next(int64_t index);
    // Frame `index` is fetched.
    void took(int64_t index) { last_ = index; }

    // How far ahead of the clock (seconds at rate 1) a frame fetched now is ready, on
    // average: one due sooner would show late.
    double lead() const;

    // A frame took `fetchSeconds` to fetch and `drawSeconds` to draw, of which its
    // thread spent `waitedSeconds` ready but waiting for a core. A `cold` draw, a
    // compositor's first while it fills its caches and buffers, makes its frame later
    // but says nothing of the pace.
    void drawn(double fetchSeconds, double drawSeconds, double now, double waitedSeconds = 0,
               bool cold = false);
    // A frame paced under `epoch` came too late to show, or frames were skipped to
    // stay ahead of the clock, playing `framesPerSecond` output frames. Frames fetched
    // before the last change, still on their way, say nothing of the new stride, nor
    // do frames made late while only cold draws were seen.
    void late(uint64_t epoch, double now, double framesPerSecond);

    // Calm before a smaller stride is first tried, and the longest wait after failures.
    static constexpr double firstCalm = 2;
    static constexpr double longestCalm = 32;
    // However slow the compositors, playback shows some frames.
    static constexpr int largestStride = 30;

  private:
    // The stride that keeps the compositors busy at most `share` of the time, drawing
    // a frame in `drawTime` each.
    int affordable(double framesPerSecond, double share, double drawTime) const;
    // Whether a late frame at `now` is a hiccup the stride need not answer.
    bool hiccup(double now, double framesPerSecond) const;
    void change(int stride, double now);

    int workers_;
    int stride_ = 1;
    uint64_t epoch_ = 0;
    int64_t origin_ = 0;
    bool anchorPending_ = false;
    std::optional<int64_t> last_;
    double latency_ = 0;   // fetch and draw of one frame, smoothed
    double drawTime_ = 0;  // warm draw of one frame on a core, smoothed
    double quickest_ = 0;  // the quickest warm draw on a core since playback started
    bool warming_ = false; // cold draws seen, and no warm one yet
    double busy_ = 0;      // seconds drawn on a core since the stride changed
    double changedAt_ = 0; // when the stride last changed or playback started
    bool trying_ = false;  // the stride was made smaller and may not hold
    double calm_ = firstCalm;
};

} // namespace vexa::media
