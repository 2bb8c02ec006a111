#pragma once

#include "platform/concurrency/UsableCores.h"
#include "platform/media/Compositor.h"
#include "platform/media/DeferredCalls.h"
#include "platform/media/FramePacing.h"
#include "platform/media/FrameSource.h"
#include "platform/media/PlaybackClock.h"
#include "platform/media/PlaybackQueue.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerStatus.h"
#include "platform/media/TimeObservers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vexa::media {

// The player's machinery behind the Player facade: one render thread for seeks
// and redraws, a fetch thread and compose threads for the frames ahead, and a
// clock thread that presents them on time. The commands (PlayerEngine.cpp) set
// state under one mutex and wake the threads (PlayerThreads.cpp). They repeat the
// facade's list on purpose: Player.h, which the application includes throughout,
// then holds no thread, lock or queue.
class Player::Engine {
  public:
    Engine(FrameSink& sink, AudioOutput* audioOutput);
    ~Engine();
    void replaceCurrentItem(std::shared_ptr<const PlayerItem> item, MediaTime opening);
    std::shared_ptr<const PlayerItem> currentItem() const;
    void setRate(double rate);
    double rate() const;
    TimeControlStatus timeControlStatus() const;
    Status status() const;
    std::string error() const;
    MediaTime currentTime() const;
    void seek(MediaTime time, std::function<void(bool)> completion);
    void step(int count);
    void redrawCurrentFrame();
    void setOutputBounds(std::optional<RenderSize> bounds);
    void setPreRoll(size_t frames);
    ObserverID addPeriodicTimeObserver(MediaTime interval, std::function<void(MediaTime)> callback);
    void removeTimeObserver(ObserverID id);
    void setStatusHandler(std::function<void(Status)> handler);
    void setTimeControlStatusHandler(std::function<void(TimeControlStatus)> handler);
    void setEndHandler(std::function<void()> handler);
    Statistics statistics() const;

    // Shared by the two halves: the time of the steady clock, and a frame fitted into the view's bounds.
    static double steadySeconds();
    static std::shared_ptr<const image::Image> fittedInto(std::shared_ptr<const image::Image> frame,
                                                          std::optional<RenderSize> bounds);

  private:
    struct ItemState {
        std::shared_ptr<const PlayerItem> item;
        std::unique_ptr<FrameSource> frames;
        std::unique_ptr<Compositor> compositor; // used by the render thread only
        // One per compose thread, each used by its thread only.
        std::vector<std::unique_ptr<Compositor>> aheadCompositors;
        // Whether each of them has drawn a frame yet; guarded by the engine's mutex.
        std::vector<bool> aheadDrawn;
        MediaTime end;
        int64_t frameCount = 0;
        FrameForm form = FrameForm::picture; // planes when every compositor draws them
    };

    struct Seek {
        MediaTime time;
        std::function<void(bool)> completion;
    };

    struct Shown {
        CompositionRequest request;
        MediaTime time;
    };

    // --- state changes, called with mutex_ held ---

    void supersedeSeekLocked(DeferredCalls& after);

    // Stops the clock and drops frames composed ahead; the rate is left to the caller.
    void stopPlaybackLocked(DeferredCalls& after);

    // Frames composed or popped under an older generation are never shown.
    void markPresentableLocked() { presentedGeneration_ = queue_.generation(); }

    void startFillingLocked(MediaTime from, DeferredCalls& after);

    MediaTime nowLocked() const { return clock_.now(item_ ? item_->end : MediaTime::zero()); }

    // --- the render thread: seeks, redraws and frames ahead of the clock ---

    std::shared_ptr<const image::Image> compose(ItemState& state, MediaTime t, CompositionRequest& request,
                                                std::optional<RenderSize> bounds);

    // The time whose frame is shown for `t`: the end shows the last frame.
    MediaTime frameTimeFor(const ItemState& state, MediaTime t) const;
    void present(const std::shared_ptr<const image::Image>& image, MediaTime time, uint64_t generation);
    void failLocked(const std::exception& e, DeferredCalls& after);
    void renderLoop();
    void runSeek(std::unique_lock<std::mutex>& lock, DeferredCalls& after);
    void runRedraw(std::unique_lock<std::mutex>& lock);

    // --- the fetch thread: source frames of the frames ahead, one step before composing ---

    void fetchLoop();

    // --- the compose threads: frames ahead of the clock, several at once, in order ---

    bool canComposeLocked() const;
    void composeLoop(size_t worker);

    // Takes the oldest fetched frame and holds its place among the composed ones while
    // it draws, so the clock sees frames in order even when a later one is ready first.
    void runCompose(std::unique_lock<std::mutex>& lock, size_t worker, DeferredCalls& after);

    // Frames are being made ahead of a clock not started yet, nor waiting for the sound.
    bool preRollingLocked() const {
        return queue_.filling() && item_ && !clock_.running() && !audioStarting_;
    }

    // With sound, the clock starts when the output does, so picture and sound begin together.
    void startClockLocked(DeferredCalls& after);
    void runClockLocked(bool followSound, DeferredCalls& after);

    // --- sound ---

    void startAudio(const std::shared_ptr<ItemState>& state, MediaTime from, uint64_t generation);
    void stopAudio();

    // --- the clock thread: presents frames on time, reports time and the end ---

    void clockLoop();
    void showFirstFrameLocked(std::unique_lock<std::mutex>& lock);
    // The frame on screen, for redraws; the request of the one before is spent.
    void showLocked(std::optional<Shown> shown);
    void droppedLateLocked(const PlaybackQueue::Pace& pace);

    // Output frames a second of playback at the current rate.
    double framesPerSecondLocked() const;
    void reachEndLocked(DeferredCalls& after);

    FrameSink& sink_;
    AudioOutput* audioOutput_;

    mutable std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable clockWake_;
    std::condition_variable fetchWake_;
    bool quit_ = false;

    std::shared_ptr<ItemState> item_;
    std::string error_;
    PlayerStatus status_;
    PlaybackClock clock_;
    PlaybackQueue queue_;
    TimeObservers observers_;
    // Paced by time on a core, the compositors draw at once only as many frames as there are cores.
    FramePacing pacing_{
        std::min(static_cast<int>(PlaybackQueue::composeThreads), concurrency::usableCores())};
    std::optional<int64_t> lastPresented_; // in this run of playback
    bool audioStarting_ = false;           // the output is being started; the clock waits for it
    std::optional<Seek> pendingSeek_;
    bool redrawPending_ = false;
    std::optional<Shown> shown_;
    std::optional<RenderSize> outputBounds_;
    Statistics statistics_;

    std::mutex presentMutex_;
    std::atomic<uint64_t> presentedGeneration_{0};
    std::atomic<int64_t> framesPresented_{0}; // counted without the lock the clock would wait for
    std::mutex audioMutex_;
    bool audioStarted_ = false;

    std::thread renderThread_;
    std::vector<std::thread> composeThreads_;
    std::thread fetchThread_;
    std::thread clockThread_;

    // A replaced item is let go on a thread of its own: closing its decoders
    // joins their threads and frees their frames, tens of milliseconds the
    // caller, often the window's thread, should not wait for.
    void retire(std::shared_ptr<ItemState> state);
    std::mutex retireMutex_;
    std::thread retiring_;
};

} // namespace vexa::media
