#pragma once

#include "platform/image/Image.h"
#include "platform/media/AudioMix.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/Composition.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoComposition.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexa::media {

// What a player plays: a composition, how its video is drawn, and its volume curves.
struct PlayerItem {
    std::shared_ptr<const Composition> composition;
    std::shared_ptr<const VideoComposition> videoComposition;
    std::shared_ptr<const AudioMix> audioMix; // may be null: sound plays unchanged
    // Where playback stops; the composition's duration when absent.
    std::optional<MediaTime> forwardPlaybackEndTime;

    MediaTime endTime() const;
};

// Receives the frames a player shows (the application paints them in a widget).
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // Called on a player thread, one frame at a time; keep the pointer and return quickly.
    virtual void present(std::shared_ptr<const image::Image> frame, MediaTime time) = 0;
};

// A preview player of one item at a time. Decodes and composes ahead on worker threads
// and presents frames on time from a clock thread. When frames cannot be composed in
// time it draws fewer, evenly spaced, each ready before it is due: the picture never
// trails the clock, and the clock (the sound, when there is an output) never waits.
// Seeks are exact (the frame containing the time) and a newer seek supersedes an older
// one. A paused frame can be drawn again from its cached source frames when the
// compositor's live inputs change, without seeking or decoding. Sound goes to the
// AudioOutput, whose played time is then the clock; without one a steady clock runs.
// All methods may be called from any thread; callbacks come on the player's threads,
// never while the caller holds a player method, and must not block.
class Player {
  public:
    enum class Status { unknown, readyToPlay, failed };
    enum class TimeControlStatus { paused, waitingToPlay, playing };

    struct Statistics {
        int64_t framesRendered = 0;  // compositor calls, redraws included
        int64_t framesPresented = 0; // frames handed to the sink
        int64_t framesDropped = 0;   // frames skipped in playback, never drawn or drawn too late
        // Of those, where each was given up: left out by the stride, skipped before fetching
        // because it would come late, fetched too late to draw, drawn too late to show.
        int64_t droppedByStride = 0;
        int64_t droppedBeforeFetch = 0;
        int64_t droppedBeforeDraw = 0;
        int64_t droppedAfterDraw = 0;
        double fetchSeconds = 0;       // decoding the frames ahead, summed over frames
        double drawSeconds = 0;        // composing them, summed over frames
        double drawWaitSeconds = 0;    // of that, the composing threads waiting for a core
        int64_t longestGap = 0;        // the most output frames from one frame shown in playback to the next
        int64_t stride = 1;            // playback draws every stride-th output frame to keep up
        int64_t framesDecoded = 0;     // source frames decoded for the current item
        int64_t mostComposedAhead = 0; // the most frames composed or drawing ahead of the clock at once
        int64_t redrawsAsked = 0;      // paused redraws asked for
        int64_t redrawsAnswered =
            0; // of those, the ones drawn and handed over (or made moot by a seek or play)
    };

    using ObserverID = int;

    // Frames composed before playback's clock starts, counting the first, which shows as soon
    // as it is drawn: the picture moves at once, and the clock waits a moment for the two
    // behind it rather than skip frames while a decoder fresh from a seek catches up.
    static constexpr size_t startPreRoll = 3;
    // Frames composed before playback's clock starts, for players that start beside others:
    // new decoders and a rebuild then share the cores, and a start that waits for half the
    // queue shows late rather than skipping frames that must still be decoded. Half a second
    // on, the clock starts with what is ready, so a slow disk still plays.
    static constexpr size_t sharedStartPreRoll = 6;

    // `sink` and `audioOutput` (may be null) are not owned and must outlive the player.
    explicit Player(FrameSink& sink, AudioOutput* audioOutput = nullptr);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Replaces the item (null: none), paused at `opening` (held to the item's range), and
    // shows the frame there: an item opened where the view's playhead is decodes no other
    // frame first. The status becomes readyToPlay, or failed when the item is unusable.
    void replaceCurrentItem(std::shared_ptr<const PlayerItem> item, MediaTime opening = MediaTime::zero());
    std::shared_ptr<const PlayerItem> currentItem() const;

    void play() { setRate(1); }
    void pause() { setRate(0); }
    // Plays at `rate` (> 0; sound only at 1), or pauses at 0. Playing at the end
    // starts again from zero. Non-finite or negative rates pause.
    void setRate(double rate);
    double rate() const;
    TimeControlStatus timeControlStatus() const;
    Status status() const;
    // The failure that made the status `failed`, or the last frame failure.
    std::string error() const;

    MediaTime currentTime() const;
    // Shows the frame that contains `time` (held to the item's range); playback goes on
    // from there. `completion` gets true once the frame is shown, false when a newer
    // seek or item superseded it.
    void seek(MediaTime time, std::function<void(bool finished)> completion = {});
    // Pauses and moves by `count` output frames (negative: back).
    void step(int count);
    // Composes the shown frame again from its cached source frames (live crop or colour
    // changed). Calls that come while one is pending are folded into it.
    void redrawCurrentFrame();
    // Frames leave scaled to the largest size of their shape inside `bounds` (the
    // device pixels of the view showing them), on the threads that compose them, so
    // the screen copies them one to one; none: at the render size. From the next
    // frame drawn.
    void setOutputBounds(std::optional<RenderSize> bounds);
    // Frames composed before playback's clock starts (held to the frames kept ahead), by
    // default `startPreRoll`.
    void setPreRoll(size_t frames);

    // `callback` gets the current time every `interval` of playback, and after seeks,
    // plays and pauses.
    ObserverID addPeriodicTimeObserver(MediaTime interval, std::function<void(MediaTime)> callback);
    void removeTimeObserver(ObserverID id);
    void setStatusHandler(std::function<void(Status)> handler);
    void setTimeControlStatusHandler(std::function<void(TimeControlStatus)> handler);
    // Called when playback reaches the end time and stops there.
    void setEndHandler(std::function<void()> handler);

    Statistics statistics() const;

  private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};

} // namespace vexa::media
