#pragma once

#include "platform/image/Image.h"
#include "platform/media/Compositor.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa::media {

// Frames on their way to the screen during playback: the next output frame the
// fetch stage takes, the source frames fetched for the compositor, and the
// composed frames waiting for their time. Every restart or stop begins a new
// generation, and work begun under an older one is dropped. Not locked: the
// player's lock guards it.
class PlaybackQueue {
  public:
    // How a frame was paced: shown no later than `until` (where the next frame of
    // its stride is due), under the pacing's `epoch`, fetched in `fetchSeconds`.
    struct Pace {
        MediaTime until;
        uint64_t epoch = 0;
        double fetchSeconds = 0;
    };
    // A frame's source frames, fetched and waiting for the compositor.
    struct Fetched {
        int64_t index = 0;
        MediaTime time;
        CompositionRequest request;
        std::optional<std::string> failure;
        Pace pace = {};
    };
    // A frame being composed or composed, waiting for the clock. Frames are composed
    // in parallel, so a later one may be ready before an earlier one.
    struct Composed {
        int64_t index = 0;
        MediaTime time;
        std::shared_ptr<const image::Image> image;
        CompositionRequest request;
        bool ready = false;
        Pace pace = {};
    };

    // Frames composed or being composed ahead of the clock: 200 ms at 60 fps, so a busy
    // machine holding the cores for a moment does not leave the clock without frames.
    static constexpr size_t composedCapacity = 12;
    // Compositors drawing frames ahead at once: one frame takes a compositor about a
    // 60 fps frame's time, so one alone falls behind.
    static constexpr size_t composeThreads = 3;
    // Requests whose source frames wait for a compositor.
    static constexpr size_t fetchedCapacity = composeThreads;
    // Frames ready before the clock starts, from 1 to composedCapacity, counting the
    // first frame, which shows as soon as it is ready.
    size_t preRoll = 1;
    // Seconds after which the clock starts with fewer frames ready, so a slow disk still plays.
    static constexpr double preRollLimit = 0.5;

    uint64_t generation() const { return generation_; }
    bool filling() const { return filling_; }

    // Drops every frame on its way (see stop()) and fills afresh from output frame `nextIndex`,
    // at `now` (seconds of the steady clock).
    void restart(int64_t nextIndex, double now);
    // Drops every frame on its way, their requests to `spent`, and stops filling.
    void stop();
    // Whether every frame up to `frameCount` has been fetched and handed on.
    bool fetchedAll(int64_t frameCount) const {
        return nextIndex >= frameCount && fetched.empty() && !fetching;
    }

    // The slot of frame `index` among those composed, or null once it was dropped.
    Composed* composedSlot(int64_t index);
    // How many frames at the front are ready, oldest first.
    size_t readyAhead() const;
    // Those and the first frame if it was shown before the clock started.
    size_t readyForStart() const { return readyAhead() + (firstShown ? 1 : 0); }
    // Whether the clock may start at `now`: the pre-roll is ready, or some of it is and its
    // time is up, or everything left of `frameCount` frames is.
    bool preRolled(int64_t frameCount, double now) const;
    // When the pre-roll's time is up, once a frame is ready to show.
    double preRollEnds() const { return restartedAt_ + preRollLimit; }
    // The position of the newest ready frame due at `now`, if any.
    std::optional<size_t> newestReadyDue(MediaTime now) const;

    int64_t nextIndex = 0;
    bool fetching = false;   // the fetch stage is working on a frame outside the lock
    bool firstShown = false; // the first frame went to the screen ahead of the clock
    std::deque<Fetched> fetched;
    std::deque<Composed> composed;
    // Requests no longer needed, whose source frames the fetch stage lets go of outside the
    // lock: freeing a decoder's frame waits on its buffer pool, which a decoder filling it
    // holds for milliseconds, and neither the clock nor a lock's other users may wait so.
    std::vector<CompositionRequest> spent;

  private:
    uint64_t generation_ = 0;
    bool filling_ = false;
    double restartedAt_ = 0;
};

} // namespace vexa::media
