#include "platform/media/Player.h"

#include "platform/image/Scaling.h"
#include "platform/media/AudioPump.h"
#include "platform/media/Compositor.h"
#include "platform/media/DeferredCalls.h"
#include "platform/media/FramePacing.h"
#include "platform/media/FrameSource.h"
#include "platform/media/PlaybackClock.h"
#include "platform/media/PlaybackQueue.h"
#include "platform/media/PlayerStatus.h"
#include "platform/media/TimeObservers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vexa::media {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// `frame` at the largest size of its shape inside `bounds`: area means when
// reducing, mixed bilinearly when enlarging; as it is when it has that size.
std::shared_ptr<const image::Image> fittedInto(std::shared_ptr<const image::Image> frame,
                                               std::optional<RenderSize> bounds) {
    if (!frame || frame->isEmpty() || !bounds) return frame;
    const double scale =
        std::min(double(bounds->width) / frame->width(), double(bounds->height) / frame->height());
    const int width = std::max(1, static_cast<int>(std::lround(frame->width() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(frame->height() * scale)));
    if (width == frame->width() && height == frame->height()) return frame;
    return std::make_shared<image::Image>(
        image::scaled(image::view(*frame), width, height, image::ScaleFilter::box));
}

} // namespace

MediaTime PlayerItem::endTime() const {
    if (forwardPlaybackEndTime) return *forwardPlaybackEndTime;
    return composition ? composition->duration() : MediaTime::zero();
}

class Player::Engine {
  public:
    Engine(FrameSink& sink, AudioOutput* audioOutput)
        : sink_(sink), audioOutput_(audioOutput), clock_(audioOutput) {
        renderThread_ = std::thread([this] { renderLoop(); });
        for (size_t i = 0; i < PlaybackQueue::composeThreads; ++i)
            composeThreads_.emplace_back([this, i] { composeLoop(i); });
        fetchThread_ = std::thread([this] { fetchLoop(); });
        clockThread_ = std::thread([this] { clockLoop(); });
    }

    ~Engine() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        workReady_.notify_all();
        clockWake_.notify_all();
        fetchWake_.notify_all();
        renderThread_.join();
        for (std::thread& thread : composeThreads_)
            thread.join();
        fetchThread_.join();
        clockThread_.join();
        stopAudio();
        if (pendingSeek_ && pendingSeek_->completion) pendingSeek_->completion(false);
    }

    void replaceCurrentItem(std::shared_ptr<const PlayerItem> item) {
        DeferredCalls after;
        {
            std::lock_guard lock(mutex_);
            stopPlaybackLocked(after);
            clock_.setRate(0);
            supersedeSeekLocked(after);
            shown_.reset();
            clock_.hold(MediaTime::zero());
            item_.reset();
            error_.clear();
            Status status = Status::unknown;
            if (item) {
                try {
                    if (!item->composition || !item->videoComposition)
                        throw std::invalid_argument("player item without a composition or video composition");
                    auto state = std::make_shared<ItemState>();
                    state->item = item;
                    state->frames = std::make_unique<FrameSource>(item->composition);
                    state->compositor = item->videoComposition->makeCompositor();
                    if (!state->compositor)
                        throw std::invalid_argument("video composition made no compositor");
                    for (size_t i = 0; i < PlaybackQueue::composeThreads; ++i) {
                        state->aheadCompositors.push_back(item->videoComposition->makeCompositor());
                        if (!state->aheadCompositors.back())
                            throw std::invalid_argument("video composition made no compositor");
                    }
                    state->end = max(item->endTime(), MediaTime::zero());
                    state->frameCount = item->videoComposition->frameCount(state->end);
                    item_ = std::move(state);
                    status = Status::readyToPlay;
                    pendingSeek_ = Seek{MediaTime::zero(), {}};
                } catch (const std::exception& e) {
                    error_ = e.what();
                    status = Status::failed;
                }
            }
            status_.setStatus(status, after);
        }
        workReady_.notify_all();
        after.run();
    }

    std::shared_ptr<const PlayerItem> currentItem() const {
        std::lock_guard lock(mutex_);
        return item_ ? item_->item : nullptr;
    }

    void setRate(double rate) {
        if (!std::isfinite(rate) || rate < 0) rate = 0;
        DeferredCalls after;
        {
            std::lock_guard lock(mutex_);
            if (rate == 0) {
                if (clock_.rate() > 0) {
                    clock_.hold(nowLocked());
                    stopPlaybackLocked(after);
                    observers_.jumped(clock_.heldTime(), after);
                }
                clock_.setRate(0);
            } else if (item_ && status_.status() == Status::readyToPlay) {
                const bool wasPlaying = clock_.rate() > 0;
                if (wasPlaying) clock_.hold(nowLocked());
                stopPlaybackLocked(after);
                clock_.setRate(rate);
                const MediaTime from = clock_.heldTime();
                if (from >= item_->end && item_->end > MediaTime::zero() && !pendingSeek_) {
                    // Playing from the end starts again from the beginning.
                    pendingSeek_ = Seek{MediaTime::zero(), {}};
                } else {
                    startFillingLocked(from, after);
                    observers_.jumped(from, after);
                }
            }
        }
        workReady_.notify_all();
        after.run();
    }

    double rate() const {
        std::lock_guard lock(mutex_);
        return clock_.rate();
    }

    TimeControlStatus timeControlStatus() const {
        std::lock_guard lock(mutex_);
        return status_.timeControlStatus();
    }

    Status status() const {
        std::lock_guard lock(mutex_);
        return status_.status();
    }

    std::string error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }

    MediaTime currentTime() const {
        std::lock_guard lock(mutex_);
        return nowLocked();
    }

    void seek(MediaTime time, std::function<void(bool)> completion) {
        DeferredCalls after;
        {
            std::lock_guard lock(mutex_);
            supersedeSeekLocked(after);
            if (!item_ || status_.status() != Status::readyToPlay || !time.isValid()) {
                if (completion) after.add([c = std::move(completion)] { c(false); });
            } else {
                pendingSeek_ = Seek{min(max(time, MediaTime::zero()), item_->end), std::move(completion)};
            }
        }
        workReady_.notify_all();
        after.run();
    }

    void step(int count) {
        setRate(0);
        MediaTime target;
        {
            std::lock_guard lock(mutex_);
            if (!item_) return;
            const VideoComposition& video = *item_->item->videoComposition;
            const MediaTime from = pendingSeek_ ? pendingSeek_->time : clock_.heldTime();
            const int64_t last = std::max<int64_t>(item_->frameCount - 1, 0);
            const int64_t index = std::clamp<int64_t>(video.frameIndex(from) + count, 0, last);
            target = video.frameTime(index);
        }
        seek(target, {});
    }

    void redrawCurrentFrame() {
        {
            std::lock_guard lock(mutex_);
            redrawPending_ = true;
            ++statistics_.redrawsAsked;
        }
        workReady_.notify_all();
    }

    void setOutputBounds(std::optional<RenderSize> bounds) {
        if (bounds && (bounds->width <= 0 || bounds->height <= 0)) bounds.reset();
        std::lock_guard lock(mutex_);
        outputBounds_ = bounds;
    }

    ObserverID addPeriodicTimeObserver(MediaTime interval, std::function<void(MediaTime)> callback) {
        std::lock_guard lock(mutex_);
        return observers_.add(interval, std::move(callback));
    }

    void removeTimeObserver(ObserverID id) {
        std::lock_guard lock(mutex_);
        observers_.remove(id);
    }

    void setStatusHandler(std::function<void(Status)> handler) {
        std::lock_guard lock(mutex_);
        status_.setStatusHandler(std::move(handler));
    }

    void setTimeControlStatusHandler(std::function<void(TimeControlStatus)> handler) {
        std::lock_guard lock(mutex_);
        status_.setTimeControlStatusHandler(std::move(handler));
    }

    void setEndHandler(std::function<void()> handler) {
        std::lock_guard lock(mutex_);
        status_.setEndHandler(std::move(handler));
    }

    Statistics statistics() const {
        std::lock_guard lock(mutex_);
        Statistics s = statistics_;
        s.stride = pacing_.stride();
        s.framesDecoded = item_ ? item_->frames->decodedFrameCount() : 0;
        return s;
    }

  private:
    struct ItemState {
        std::shared_ptr<const PlayerItem> item;
        std::unique_ptr<FrameSource> frames;
        std::unique_ptr<Compositor> compositor; // used by the render thread only
        // One per compose thread, each used by its thread only.
        std::vector<std::unique_ptr<Compositor>> aheadCompositors;
        MediaTime end;
        int64_t frameCount = 0;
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

    void supersedeSeekLocked(DeferredCalls& after) {
        if (pendingSeek_ && pendingSeek_->completion)
            after.add([c = std::move(pendingSeek_->completion)] { c(false); });
        pendingSeek_.reset();
    }

    // Stops the clock and drops frames composed ahead; the rate is left to the caller.
    void stopPlaybackLocked(DeferredCalls& after) {
        if (audioOutput_ && (audioStarting_ || clock_.followsSound())) after.add([this] { stopAudio(); });
        queue_.stop();
        markPresentableLocked();
        clock_.stop();
        audioStarting_ = false;
        status_.setTimeControlStatus(TimeControlStatus::paused, after);
    }

    // Frames composed or popped under an older generation are never shown.
    void markPresentableLocked() { presentedGeneration_ = queue_.generation(); }

    void startFillingLocked(MediaTime from, DeferredCalls& after) {
        const int64_t first = item_->item->videoComposition->frameIndex(from) + 1;
        queue_.restart(first);
        pacing_.restart(first, steadySeconds());
        lastPresented_.reset();
        markPresentableLocked();
        clock_.setAnchor(from);
        clock_.stop();
        fetchWake_.notify_all();
        status_.setTimeControlStatus(TimeControlStatus::waitingToPlay, after);
    }

    MediaTime nowLocked() const { return clock_.now(item_ ? item_->end : MediaTime::zero()); }

    // --- the render thread: seeks, redraws and frames ahead of the clock ---

    std::shared_ptr<const image::Image> compose(ItemState& state, MediaTime t, CompositionRequest& request,
                                                std::optional<RenderSize> bounds) {
        const VideoComposition& video = *state.item->videoComposition;
        auto instruction = video.instructionAt(t);
        if (!instruction) return nullptr;
        request = state.frames->request(t, std::move(instruction), video.renderSize());
        request.preview = true;
        return fittedInto(state.compositor->render(request), bounds);
    }

    // The time whose frame is shown for `t`: the end shows the last frame.
    MediaTime frameTimeFor(const ItemState& state, MediaTime t) const {
        if (state.frameCount == 0) return t;
        const MediaTime last = state.item->videoComposition->frameTime(state.frameCount - 1);
        return t > last && t >= state.end ? last : t;
    }

    void present(const std::shared_ptr<const image::Image>& image, MediaTime time, uint64_t generation) {
        std::lock_guard presenting(presentMutex_);
        if (generation != presentedGeneration_.load()) return;
        sink_.present(image, time);
        std::lock_guard lock(mutex_);
        ++statistics_.framesPresented;
    }

    void failLocked(const std::exception& e, DeferredCalls& after) {
        error_ = e.what();
        stopPlaybackLocked(after);
        clock_.setRate(0);
        status_.setStatus(Status::failed, after);
    }

    void renderLoop() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            DeferredCalls after;
            if (pendingSeek_ && item_) {
                runSeek(lock, after);
            } else if (redrawPending_ && item_ && !clock_.running() && !queue_.filling()) {
                runRedraw(lock);
            } else if (queue_.filling() && item_ && !clock_.running() && !audioStarting_ &&
                       queue_.fetchedAll(item_->frameCount) &&
                       queue_.readyAhead() == queue_.composed.size()) {
                // Everything left is composed (a short item): start the clock anyway.
                startClockLocked(after);
            } else {
                redrawPending_ = false;
                statistics_.redrawsAnswered = statistics_.redrawsAsked;
                workReady_.wait(lock);
                continue;
            }
            lock.unlock();
            after.run();
            lock.lock();
        }
    }

    void runSeek(std::unique_lock<std::mutex>& lock, DeferredCalls& after) {
        Seek seek = std::move(*pendingSeek_);
        pendingSeek_.reset();
        redrawPending_ = false;
        statistics_.redrawsAnswered = statistics_.redrawsAsked;
        const bool playing = clock_.rate() > 0;
        stopPlaybackLocked(after);
        const uint64_t generation = queue_.generation();
        auto state = item_;
        const auto bounds = outputBounds_;
        lock.unlock();
        after.run();
        CompositionRequest request;
        std::shared_ptr<const image::Image> image;
        std::optional<std::string> failure;
        try {
            image = compose(*state, frameTimeFor(*state, seek.time), request, bounds);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        {
            std::lock_guard counting(mutex_);
            ++statistics_.framesRendered;
        }
        lock.lock();
        if (generation != queue_.generation() || pendingSeek_ || state != item_) {
            if (seek.completion) after.add([c = std::move(seek.completion)] { c(false); });
            return;
        }
        if (failure) {
            failLocked(std::runtime_error(*failure), after);
            if (seek.completion) after.add([c = std::move(seek.completion)] { c(false); });
            return;
        }
        clock_.hold(seek.time);
        shown_ = Shown{std::move(request), seek.time};
        // Seeks run on this thread only, so no other seek frame can overtake this one;
        // playback frames of older generations are refused by present().
        if (playing && seek.time < state->end)
            startFillingLocked(seek.time, after);
        else if (playing)
            clock_.setRate(0);
        if (image)
            after.add([this, image, time = seek.time, current = queue_.generation()] {
                present(image, time, current);
            });
        if (seek.completion) after.add([c = std::move(seek.completion)] { c(true); });
        observers_.jumped(seek.time, after);
    }

    void runRedraw(std::unique_lock<std::mutex>& lock) {
        redrawPending_ = false;
        const int64_t asked = statistics_.redrawsAsked;
        const auto answer = [this, asked] {
            statistics_.redrawsAnswered = std::max(statistics_.redrawsAnswered, asked);
        };
        if (!shown_) return answer();
        Shown shown = *shown_;
        const uint64_t generation = queue_.generation();
        auto state = item_;
        const auto bounds = outputBounds_;
        lock.unlock();
        std::shared_ptr<const image::Image> image;
        try {
            image = fittedInto(state->compositor->render(shown.request), bounds);
        } catch (const std::exception& e) {
            lock.lock();
            error_ = e.what();
            return answer();
        }
        {
            std::lock_guard counting(mutex_);
            ++statistics_.framesRendered;
        }
        if (image) present(image, shown.time, generation);
        lock.lock();
        answer();
    }

    // --- the fetch thread: source frames of the frames ahead, one step before composing ---

    void fetchLoop() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (!queue_.filling() || !item_ || queue_.fetched.size() >= PlaybackQueue::fetchedCapacity ||
                queue_.nextIndex >= item_->frameCount) {
                fetchWake_.wait(lock);
                continue;
            }
            const VideoComposition& video = *item_->item->videoComposition;
            int64_t index = pacing_.next(queue_.nextIndex);
            if (clock_.running()) {
                // A frame due before it could be drawn would show late: skip to one that will not.
                const double ahead = clock_.seconds() + pacing_.lead() * clock_.rate();
                const int64_t due = video.frameIndex(playbackTime(ahead));
                if (index < due) {
                    pacing_.late(pacing_.epoch(), steadySeconds(), framesPerSecondLocked());
                    index = pacing_.next(due);
                }
            }
            statistics_.framesDropped +=
                std::max<int64_t>(std::min(index, item_->frameCount) - queue_.nextIndex, 0);
            pacing_.took(index);
            queue_.nextIndex = index + 1;
            if (index >= item_->frameCount) {
                workReady_.notify_all();
                continue;
            }
            const uint64_t generation = queue_.generation();
            auto state = item_;
            const MediaTime time = video.frameTime(index);
            PlaybackQueue::Fetched fetched{index, time, {}, {}, {}};
            fetched.pace.until = video.frameTime(index + pacing_.stride());
            fetched.pace.epoch = pacing_.epoch();
            queue_.fetching = true;
            lock.unlock();
            const double fetchStart = steadySeconds();
            try {
                auto instruction = video.instructionAt(time);
                if (instruction) {
                    fetched.request =
                        state->frames->request(time, std::move(instruction), video.renderSize());
                    fetched.request.preview = true;
                }
            } catch (const std::exception& e) {
                fetched.failure = e.what();
            }
            fetched.pace.fetchSeconds = steadySeconds() - fetchStart;
            lock.lock();
            queue_.fetching = false;
            if (generation == queue_.generation()) queue_.fetched.push_back(std::move(fetched));
            workReady_.notify_all();
        }
    }

    // --- the compose threads: frames ahead of the clock, several at once, in order ---

    bool canComposeLocked() const {
        return queue_.filling() && item_ && queue_.composed.size() < PlaybackQueue::composedCapacity &&
               !queue_.fetched.empty();
    }

    void composeLoop(size_t worker) {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (!canComposeLocked()) {
                workReady_.wait(lock);
                continue;
            }
            DeferredCalls after;
            runCompose(lock, worker, after);
            lock.unlock();
            after.run();
            lock.lock();
        }
    }

    // Takes the oldest fetched frame and holds its place among the composed ones while
    // it draws, so the clock sees frames in order even when a later one is ready first.
    void runCompose(std::unique_lock<std::mutex>& lock, size_t worker, DeferredCalls& after) {
        PlaybackQueue::Fetched fetched = std::move(queue_.fetched.front());
        queue_.fetched.pop_front();
        fetchWake_.notify_all();
        if (fetched.failure) {
            failLocked(std::runtime_error(*fetched.failure), after);
            return;
        }
        if (clock_.running() && playbackTime(clock_.seconds()) >= fetched.pace.until) {
            // Too late already: drawing it would only hold up frames that can still be shown.
            droppedLateLocked(fetched.pace);
            return;
        }
        const uint64_t generation = queue_.generation();
        auto state = item_;
        const CompositionRequest request = fetched.request;
        queue_.composed.push_back(
            {fetched.index, fetched.time, nullptr, std::move(fetched.request), false, fetched.pace});
        statistics_.mostComposedAhead =
            std::max(statistics_.mostComposedAhead, static_cast<int64_t>(queue_.composed.size()));
        const auto bounds = outputBounds_;
        lock.unlock();
        std::shared_ptr<const image::Image> image;
        std::optional<std::string> failure;
        const double drawStart = steadySeconds();
        try {
            if (request.instruction)
                image = fittedInto(state->aheadCompositors[worker]->render(request), bounds);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        const double drawEnd = steadySeconds();
        lock.lock();
        ++statistics_.framesRendered;
        if (generation != queue_.generation()) return;
        pacing_.drawn(fetched.pace.fetchSeconds, drawEnd - drawStart, drawEnd);
        if (failure) {
            failLocked(std::runtime_error(*failure), after);
            return;
        }
        // The clock may have passed the frame over for a newer one meanwhile.
        PlaybackQueue::Composed* slot = queue_.composedSlot(fetched.index);
        if (!slot) return;
        slot->image = std::move(image);
        slot->ready = true;
        const size_t ready = queue_.readyAhead();
        if (!clock_.running() && (ready >= PlaybackQueue::startFill ||
                                  (queue_.fetchedAll(item_->frameCount) && ready == queue_.composed.size())))
            startClockLocked(after);
        workReady_.notify_all();
        clockWake_.notify_all();
    }

    // With sound, the clock starts when the output does, so picture and sound begin together.
    void startClockLocked(DeferredCalls& after) {
        if (audioStarting_) return;
        if (audioOutput_ && clock_.rate() == 1) {
            audioStarting_ = true;
            after.add([this, state = item_, from = clock_.anchorTime(), generation = queue_.generation()] {
                startAudio(state, from, generation);
            });
            return;
        }
        runClockLocked(false, after);
    }

    void runClockLocked(bool followSound, DeferredCalls& after) {
        pacing_.begin(framesPerSecondLocked(), steadySeconds());
        clock_.start(followSound);
        status_.setTimeControlStatus(TimeControlStatus::playing, after);
        clockWake_.notify_all();
    }

    // --- sound ---

    void startAudio(const std::shared_ptr<ItemState>& state, MediaTime from, uint64_t generation) {
        std::lock_guard audio(audioMutex_);
        std::shared_ptr<AudioPump> pump;
        std::string failure;
        try {
            pump = std::make_shared<AudioPump>(state->item->composition, state->item->audioMix, from);
        } catch (const std::exception& e) {
            failure = e.what(); // the picture plays on the steady clock
        }
        auto stillWanted = [&] {
            std::lock_guard lock(mutex_);
            return generation == queue_.generation() && audioStarting_;
        };
        if (!stillWanted()) return;
        if (pump) {
            audioOutput_->start([pump](std::span<float> out) -> size_t {
                try {
                    return pump->read(out) * AudioPump::channelCount;
                } catch (const std::exception&) {
                    return 0; // a source whose sound fails plays silent; the picture goes on
                }
            });
            audioStarted_ = true;
        }
        DeferredCalls after;
        {
            std::lock_guard lock(mutex_);
            // A pause in between has already queued stopAudio(), which waits for this lock.
            if (generation != queue_.generation() || !audioStarting_) return;
            audioStarting_ = false;
            if (!failure.empty()) error_ = failure;
            runClockLocked(audioStarted_, after);
        }
        after.run();
    }

    void stopAudio() {
        std::lock_guard audio(audioMutex_);
        if (audioStarted_ && audioOutput_) audioOutput_->stop();
        audioStarted_ = false;
    }

    // --- the clock thread: presents frames on time, reports time and the end ---

    void clockLoop() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (!clock_.running() || !item_) {
                clockWake_.wait(lock);
                continue;
            }
            DeferredCalls after;
            const MediaTime now = playbackTime(clock_.seconds());
            std::deque<PlaybackQueue::Composed>& composed = queue_.composed;
            if (now >= item_->end) {
                reachEndLocked(after);
            } else if (const auto newest = queue_.newestReadyDue(now)) {
                // Present the newest frame due; older ones still drawing or waiting are late.
                for (size_t i = 0; i < *newest; ++i) {
                    droppedLateLocked(composed.front().pace);
                    composed.pop_front();
                }
                PlaybackQueue::Composed frame = std::move(composed.front());
                composed.pop_front();
                workReady_.notify_all();
                // Shown past its stretch it would trail the sound: the next frame is due.
                if (now >= frame.pace.until && now < item_->end) {
                    droppedLateLocked(frame.pace);
                    continue;
                }
                const uint64_t generation = queue_.generation();
                shown_ = Shown{frame.request, frame.time};
                if (lastPresented_)
                    statistics_.longestGap = std::max(statistics_.longestGap, frame.index - *lastPresented_);
                lastPresented_ = frame.index;
                lock.unlock();
                if (frame.image) present(frame.image, frame.time, generation);
                lock.lock();
                continue;
            } else {
                observers_.reached(now, after);
                double wake = item_->end.seconds();
                for (const PlaybackQueue::Composed& frame : composed)
                    if (frame.ready) {
                        wake = std::min(wake, frame.time.seconds());
                        break;
                    }
                wake = observers_.nextDue(wake);
                const double wait =
                    std::clamp((wake - now.seconds()) / std::max(clock_.rate(), 1e-3), 0.0, 0.005);
                if (after.empty()) {
                    clockWake_.wait_for(lock, std::chrono::duration<double>(wait));
                    continue;
                }
            }
            lock.unlock();
            after.run();
            lock.lock();
        }
    }

    void droppedLateLocked(const PlaybackQueue::Pace& pace) {
        ++statistics_.framesDropped;
        pacing_.late(pace.epoch, steadySeconds(), framesPerSecondLocked());
    }

    // Output frames a second of playback at the current rate.
    double framesPerSecondLocked() const {
        return clock_.rate() / item_->item->videoComposition->frameDuration().seconds();
    }

    void reachEndLocked(DeferredCalls& after) {
        std::optional<PlaybackQueue::Composed> last;
        if (!queue_.composed.empty()) last = std::move(queue_.composed.back());
        clock_.hold(item_->end);
        clock_.setRate(0);
        stopPlaybackLocked(after);
        // Show the last frame if it is still waiting, or draw it if it was dropped, so
        // the picture at the end (and a redraw of it) is the last frame.
        const MediaTime lastFrame =
            item_->item->videoComposition->frameTime(std::max<int64_t>(item_->frameCount - 1, 0));
        if (last && last->image && last->time >= lastFrame) {
            shown_ = Shown{last->request, last->time};
            after.add([this, image = last->image, time = last->time, generation = queue_.generation()] {
                present(image, time, generation);
            });
        } else if (!shown_ || shown_->time < lastFrame) {
            pendingSeek_ = Seek{item_->end, {}};
            workReady_.notify_all();
        }
        observers_.jumped(clock_.heldTime(), after);
        status_.reachedEnd(after);
    }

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
    FramePacing pacing_{static_cast<int>(PlaybackQueue::composeThreads)};
    std::optional<int64_t> lastPresented_; // in this run of playback
    bool audioStarting_ = false;           // the output is being started; the clock waits for it
    std::optional<Seek> pendingSeek_;
    bool redrawPending_ = false;
    std::optional<Shown> shown_;
    std::optional<RenderSize> outputBounds_;
    Statistics statistics_;

    std::mutex presentMutex_;
    std::atomic<uint64_t> presentedGeneration_{0};
    std::mutex audioMutex_;
    bool audioStarted_ = false;

    std::thread renderThread_;
    std::vector<std::thread> composeThreads_;
    std::thread fetchThread_;
    std::thread clockThread_;
};

Player::Player(FrameSink& sink, AudioOutput* audioOutput)
    : engine_(std::make_unique<Engine>(sink, audioOutput)) {}
Player::~Player() = default;

void Player::replaceCurrentItem(std::shared_ptr<const PlayerItem> item) {
    engine_->replaceCurrentItem(std::move(item));
}
std::shared_ptr<const PlayerItem> Player::currentItem() const {
    return engine_->currentItem();
}
void Player::setRate(double rate) {
    engine_->setRate(rate);
}
double Player::rate() const {
    return engine_->rate();
}
Player::TimeControlStatus Player::timeControlStatus() const {
    return engine_->timeControlStatus();
}
Player::Status Player::status() const {
    return engine_->status();
}
std::string Player::error() const {
    return engine_->error();
}
MediaTime Player::currentTime() const {
    return engine_->currentTime();
}
void Player::seek(MediaTime time, std::function<void(bool)> completion) {
    engine_->seek(time, std::move(completion));
}
void Player::step(int count) {
    engine_->step(count);
}
void Player::redrawCurrentFrame() {
    engine_->redrawCurrentFrame();
}
void Player::setOutputBounds(std::optional<RenderSize> bounds) {
    engine_->setOutputBounds(bounds);
}
Player::ObserverID Player::addPeriodicTimeObserver(MediaTime interval,
                                                   std::function<void(MediaTime)> callback) {
    return engine_->addPeriodicTimeObserver(interval, std::move(callback));
}
void Player::removeTimeObserver(ObserverID id) {
    engine_->removeTimeObserver(id);
}
void Player::setStatusHandler(std::function<void(Status)> handler) {
    engine_->setStatusHandler(std::move(handler));
}
void Player::setTimeControlStatusHandler(std::function<void(TimeControlStatus)> handler) {
    engine_->setTimeControlStatusHandler(std::move(handler));
}
void Player::setEndHandler(std::function<void()> handler) {
    engine_->setEndHandler(std::move(handler));
}
Player::Statistics Player::statistics() const {
    return engine_->statistics();
}

} // namespace vexa::media
