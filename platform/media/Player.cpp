#include "platform/media/Player.h"

#include "platform/media/AudioPump.h"
#include "platform/media/Compositor.h"
#include "platform/media/FrameSource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vexa::media {

MediaTime PlayerItem::endTime() const {
    if (forwardPlaybackEndTime) return *forwardPlaybackEndTime;
    return composition ? composition->duration() : MediaTime::zero();
}

namespace {

using Clock = std::chrono::steady_clock;

// Frames composed ahead of the clock during playback.
constexpr size_t aheadCapacity = 8;
// Requests whose source frames wait for the compositor.
constexpr size_t fetchCapacity = 2;
// Frames ready before the clock starts, so playback does not stutter at once.
constexpr size_t startFill = 3;

MediaTime fromSeconds(double seconds) {
    return MediaTime::fromSeconds(std::isfinite(seconds) ? seconds : 0, 1'000'000)
        .value_or(MediaTime::zero());
}

} // namespace

class Player::Engine {
  public:
    Engine(FrameSink& sink, AudioOutput* audioOutput) : sink_(sink), audioOutput_(audioOutput) {
        renderThread_ = std::thread([this] { renderLoop(); });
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
        fetchThread_.join();
        clockThread_.join();
        stopAudio();
        if (pendingSeek_ && pendingSeek_->completion) pendingSeek_->completion(false);
    }

    void replaceCurrentItem(std::shared_ptr<const PlayerItem> item) {
        Notifications after;
        {
            std::lock_guard lock(mutex_);
            stopPlaybackLocked(after);
            rate_ = 0;
            supersedeSeekLocked(after);
            shown_.reset();
            currentTime_ = MediaTime::zero();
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
            setStatusLocked(status, after);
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
        Notifications after;
        {
            std::lock_guard lock(mutex_);
            if (rate == 0) {
                if (rate_ > 0) {
                    currentTime_ = nowLocked();
                    stopPlaybackLocked(after);
                    observeAllLocked(currentTime_, after);
                }
                rate_ = 0;
            } else if (item_ && status_ == Status::readyToPlay) {
                const bool wasPlaying = rate_ > 0;
                if (wasPlaying) currentTime_ = nowLocked();
                stopPlaybackLocked(after);
                rate_ = rate;
                if (currentTime_ >= item_->end && item_->end > MediaTime::zero() && !pendingSeek_) {
                    // Playing from the end starts again from the beginning.
                    pendingSeek_ = Seek{MediaTime::zero(), {}};
                } else {
                    startFillingLocked(currentTime_, after);
                    observeAllLocked(currentTime_, after);
                }
            }
        }
        workReady_.notify_all();
        after.run();
    }

    double rate() const {
        std::lock_guard lock(mutex_);
        return rate_;
    }

    TimeControlStatus timeControlStatus() const {
        std::lock_guard lock(mutex_);
        return timeControlStatus_;
    }

    Status status() const {
        std::lock_guard lock(mutex_);
        return status_;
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
        Notifications after;
        {
            std::lock_guard lock(mutex_);
            supersedeSeekLocked(after);
            if (!item_ || status_ != Status::readyToPlay || !time.isValid()) {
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
            const MediaTime from = pendingSeek_ ? pendingSeek_->time : currentTime_;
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
        }
        workReady_.notify_all();
    }

    ObserverID addPeriodicTimeObserver(MediaTime interval, std::function<void(MediaTime)> callback) {
        std::lock_guard lock(mutex_);
        const double seconds = interval.isValid() ? interval.seconds() : 0;
        const ObserverID id = ++lastObserverID_;
        observers_[id] = Observer{std::max(seconds, 0.001),
                                  std::make_shared<std::function<void(MediaTime)>>(std::move(callback)), 0};
        return id;
    }

    void removeTimeObserver(ObserverID id) {
        std::lock_guard lock(mutex_);
        observers_.erase(id);
    }

    void setStatusHandler(std::function<void(Status)> handler) {
        std::lock_guard lock(mutex_);
        statusHandler_ = std::make_shared<std::function<void(Status)>>(std::move(handler));
    }

    void setTimeControlStatusHandler(std::function<void(TimeControlStatus)> handler) {
        std::lock_guard lock(mutex_);
        timeControlHandler_ = std::make_shared<std::function<void(TimeControlStatus)>>(std::move(handler));
    }

    void setEndHandler(std::function<void()> handler) {
        std::lock_guard lock(mutex_);
        endHandler_ = std::make_shared<std::function<void()>>(std::move(handler));
    }

    Statistics statistics() const {
        std::lock_guard lock(mutex_);
        Statistics s = statistics_;
        s.framesDecoded = item_ ? item_->frames->decodedFrameCount() : 0;
        return s;
    }

  private:
    struct ItemState {
        std::shared_ptr<const PlayerItem> item;
        std::unique_ptr<FrameSource> frames;
        std::unique_ptr<Compositor> compositor; // used by the render thread only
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

    struct Ahead {
        int64_t index = 0;
        MediaTime time;
        std::shared_ptr<const image::Image> image;
        CompositionRequest request;
    };

    struct Fetched {
        int64_t index = 0;
        MediaTime time;
        CompositionRequest request;
        std::optional<std::string> failure;
    };

    struct Observer {
        double interval = 0.1;
        std::shared_ptr<std::function<void(MediaTime)>> callback;
        double nextFire = 0;
    };

    // Callbacks gathered under the lock and run after it is released.
    class Notifications {
      public:
        void add(std::function<void()> f) { calls_.push_back(std::move(f)); }
        void run() {
            for (auto& f : calls_)
                f();
            calls_.clear();
        }
        bool empty() const { return calls_.empty(); }

      private:
        std::vector<std::function<void()>> calls_;
    };

    // --- state changes, called with mutex_ held ---

    void setStatusLocked(Status status, Notifications& after) {
        if (status_ == status) return;
        status_ = status;
        if (statusHandler_) after.add([h = statusHandler_, status] { (*h)(status); });
    }

    void setTimeControlLocked(TimeControlStatus status, Notifications& after) {
        if (timeControlStatus_ == status) return;
        timeControlStatus_ = status;
        if (timeControlHandler_) after.add([h = timeControlHandler_, status] { (*h)(status); });
    }

    void observeAllLocked(MediaTime time, Notifications& after) {
        for (auto& [id, observer] : observers_) {
            observer.nextFire = (std::floor(time.seconds() / observer.interval) + 1) * observer.interval;
            after.add([c = observer.callback, time] { (*c)(time); });
        }
    }

    void supersedeSeekLocked(Notifications& after) {
        if (pendingSeek_ && pendingSeek_->completion)
            after.add([c = std::move(pendingSeek_->completion)] { c(false); });
        pendingSeek_.reset();
    }

    // Stops the clock and drops frames composed ahead; the rate is left to the caller.
    void stopPlaybackLocked(Notifications& after) {
        bumpGenerationLocked();
        clockRunning_ = false;
        filling_ = false;
        ahead_.clear();
        fetched_.clear();
        if (audioOutput_ && (audioStarting_ || audioClockLive_)) after.add([this] { stopAudio(); });
        audioStarting_ = false;
        audioClockLive_ = false;
        setTimeControlLocked(TimeControlStatus::paused, after);
    }

    // Frames composed or popped under an older generation are never shown.
    void bumpGenerationLocked() {
        ++generation_;
        presentedGeneration_ = generation_;
    }

    void startFillingLocked(MediaTime from, Notifications& after) {
        bumpGenerationLocked();
        ahead_.clear();
        fetched_.clear();
        anchorTime_ = from;
        nextIndex_ = item_->item->videoComposition->frameIndex(from) + 1;
        filling_ = true;
        clockRunning_ = false;
        fetchWake_.notify_all();
        setTimeControlLocked(TimeControlStatus::waitingToPlay, after);
    }

    double clockSecondsLocked() const {
        if (audioClockLive_) return anchorTime_.seconds() + audioOutput_->playedSeconds();
        const double elapsed = std::chrono::duration<double>(Clock::now() - anchorWall_).count();
        return anchorTime_.seconds() + elapsed * rate_;
    }

    MediaTime nowLocked() const {
        if (!clockRunning_) return currentTime_;
        return min(fromSeconds(clockSecondsLocked()), item_ ? item_->end : MediaTime::zero());
    }

    // --- the render thread: seeks, redraws and frames ahead of the clock ---

    std::shared_ptr<const image::Image> compose(ItemState& state, MediaTime t, CompositionRequest& request) {
        const VideoComposition& video = *state.item->videoComposition;
        auto instruction = video.instructionAt(t);
        if (!instruction) return nullptr;
        request = state.frames->request(t, std::move(instruction), video.renderSize());
        return state.compositor->render(request);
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

    void failLocked(const std::exception& e, Notifications& after) {
        error_ = e.what();
        stopPlaybackLocked(after);
        rate_ = 0;
        setStatusLocked(Status::failed, after);
    }

    void renderLoop() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            Notifications after;
            if (pendingSeek_ && item_) {
                runSeek(lock, after);
            } else if (redrawPending_ && item_ && !clockRunning_ && !filling_) {
                runRedraw(lock);
            } else if (filling_ && item_ && ahead_.size() < aheadCapacity && !fetched_.empty()) {
                runCompose(lock, after);
            } else if (filling_ && item_ && !clockRunning_ && !audioStarting_ && fetchedAllLocked()) {
                // Everything left is composed (a short item): start the clock anyway.
                startClockLocked(after);
            } else {
                redrawPending_ = false;
                workReady_.wait(lock);
                continue;
            }
            lock.unlock();
            after.run();
            lock.lock();
        }
    }

    void runSeek(std::unique_lock<std::mutex>& lock, Notifications& after) {
        Seek seek = std::move(*pendingSeek_);
        pendingSeek_.reset();
        redrawPending_ = false;
        const bool playing = rate_ > 0;
        stopPlaybackLocked(after);
        const uint64_t generation = generation_;
        auto state = item_;
        lock.unlock();
        after.run();
        CompositionRequest request;
        std::shared_ptr<const image::Image> image;
        std::optional<std::string> failure;
        try {
            image = compose(*state, frameTimeFor(*state, seek.time), request);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        {
            std::lock_guard counting(mutex_);
            ++statistics_.framesRendered;
        }
        lock.lock();
        if (generation != generation_ || pendingSeek_ || state != item_) {
            if (seek.completion) after.add([c = std::move(seek.completion)] { c(false); });
            return;
        }
        if (failure) {
            failLocked(std::runtime_error(*failure), after);
            if (seek.completion) after.add([c = std::move(seek.completion)] { c(false); });
            return;
        }
        currentTime_ = seek.time;
        shown_ = Shown{std::move(request), seek.time};
        // Seeks run on this thread only, so no other seek frame can overtake this one;
        // playback frames of older generations are refused by present().
        if (playing && seek.time < state->end)
            startFillingLocked(seek.time, after);
        else if (playing)
            rate_ = 0;
        if (image)
            after.add(
                [this, image, time = seek.time, current = generation_] { present(image, time, current); });
        if (seek.completion) after.add([c = std::move(seek.completion)] { c(true); });
        observeAllLocked(seek.time, after);
    }

    void runRedraw(std::unique_lock<std::mutex>& lock) {
        redrawPending_ = false;
        if (!shown_) return;
        Shown shown = *shown_;
        const uint64_t generation = generation_;
        auto state = item_;
        lock.unlock();
        std::shared_ptr<const image::Image> image;
        try {
            image = state->compositor->render(shown.request);
        } catch (const std::exception& e) {
            lock.lock();
            error_ = e.what();
            return;
        }
        {
            std::lock_guard counting(mutex_);
            ++statistics_.framesRendered;
        }
        if (image) present(image, shown.time, generation);
        lock.lock();
    }

    // --- the fetch thread: source frames of the frames ahead, one step before composing ---

    void fetchLoop() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (!filling_ || !item_ || fetched_.size() >= fetchCapacity || nextIndex_ >= item_->frameCount) {
                fetchWake_.wait(lock);
                continue;
            }
            const VideoComposition& video = *item_->item->videoComposition;
            int64_t index = nextIndex_;
            if (clockRunning_) {
                // Behind the clock: skip the frames whose time is over, keep the one due now.
                const int64_t due = video.frameIndex(fromSeconds(clockSecondsLocked()));
                if (index < due) {
                    statistics_.framesDropped += std::min(due, item_->frameCount) - index;
                    index = due;
                }
            }
            nextIndex_ = index + 1;
            if (index >= item_->frameCount) {
                workReady_.notify_all();
                continue;
            }
            const uint64_t generation = generation_;
            auto state = item_;
            const MediaTime time = video.frameTime(index);
            fetching_ = true;
            lock.unlock();
            Fetched fetched{index, time, {}, {}};
            try {
                auto instruction = video.instructionAt(time);
                if (instruction)
                    fetched.request =
                        state->frames->request(time, std::move(instruction), video.renderSize());
            } catch (const std::exception& e) {
                fetched.failure = e.what();
            }
            lock.lock();
            fetching_ = false;
            if (generation == generation_) fetched_.push_back(std::move(fetched));
            workReady_.notify_all();
        }
    }

    bool fetchedAllLocked() const {
        return nextIndex_ >= item_->frameCount && fetched_.empty() && !fetching_;
    }

    void runCompose(std::unique_lock<std::mutex>& lock, Notifications& after) {
        Fetched fetched = std::move(fetched_.front());
        fetched_.pop_front();
        fetchWake_.notify_all();
        if (fetched.failure) {
            failLocked(std::runtime_error(*fetched.failure), after);
            return;
        }
        const uint64_t generation = generation_;
        auto state = item_;
        lock.unlock();
        Ahead frame{fetched.index, fetched.time, nullptr, std::move(fetched.request)};
        std::optional<std::string> failure;
        try {
            if (frame.request.instruction) frame.image = state->compositor->render(frame.request);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        lock.lock();
        ++statistics_.framesRendered;
        if (generation != generation_) return;
        if (failure) {
            failLocked(std::runtime_error(*failure), after);
            return;
        }
        ahead_.push_back(std::move(frame));
        if (!clockRunning_ && (ahead_.size() >= startFill || fetchedAllLocked())) startClockLocked(after);
        clockWake_.notify_all();
    }

    // With sound, the clock starts when the output does, so picture and sound begin together.
    void startClockLocked(Notifications& after) {
        if (audioStarting_) return;
        if (audioOutput_ && rate_ == 1) {
            audioStarting_ = true;
            after.add([this, state = item_, from = anchorTime_, generation = generation_] {
                startAudio(state, from, generation);
            });
            return;
        }
        runClockLocked(after);
    }

    void runClockLocked(Notifications& after) {
        anchorWall_ = Clock::now();
        clockRunning_ = true;
        setTimeControlLocked(TimeControlStatus::playing, after);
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
            return generation == generation_ && audioStarting_;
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
        Notifications after;
        {
            std::lock_guard lock(mutex_);
            // A pause in between has already queued stopAudio(), which waits for this lock.
            if (generation != generation_ || !audioStarting_) return;
            audioStarting_ = false;
            audioClockLive_ = audioStarted_;
            if (!failure.empty()) error_ = failure;
            runClockLocked(after);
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
            if (!clockRunning_ || !item_) {
                clockWake_.wait(lock);
                continue;
            }
            Notifications after;
            const MediaTime now = fromSeconds(clockSecondsLocked());
            if (now >= item_->end) {
                reachEndLocked(after);
            } else if (!ahead_.empty() && ahead_.front().time <= now) {
                while (ahead_.size() >= 2 && ahead_[1].time <= now) {
                    ahead_.pop_front();
                    ++statistics_.framesDropped;
                }
                Ahead frame = std::move(ahead_.front());
                ahead_.pop_front();
                const uint64_t generation = generation_;
                shown_ = Shown{frame.request, frame.time};
                workReady_.notify_all();
                lock.unlock();
                if (frame.image) present(frame.image, frame.time, generation);
                lock.lock();
                continue;
            } else {
                fireObserversLocked(now, after);
                double wake = item_->end.seconds();
                if (!ahead_.empty()) wake = std::min(wake, ahead_.front().time.seconds());
                for (const auto& [id, observer] : observers_)
                    wake = std::min(wake, observer.nextFire);
                const double wait = std::clamp((wake - now.seconds()) / std::max(rate_, 1e-3), 0.0, 0.005);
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

    void fireObserversLocked(MediaTime now, Notifications& after) {
        const double seconds = now.seconds();
        for (auto& [id, observer] : observers_) {
            if (seconds + 1e-9 < observer.nextFire) continue;
            observer.nextFire = (std::floor(seconds / observer.interval) + 1) * observer.interval;
            after.add([c = observer.callback, now] { (*c)(now); });
        }
    }

    void reachEndLocked(Notifications& after) {
        std::optional<Ahead> last;
        if (!ahead_.empty()) last = std::move(ahead_.back());
        currentTime_ = item_->end;
        rate_ = 0;
        stopPlaybackLocked(after);
        // Show the last frame if it is still waiting, or draw it if it was dropped, so
        // the picture at the end (and a redraw of it) is the last frame.
        const MediaTime lastFrame =
            item_->item->videoComposition->frameTime(std::max<int64_t>(item_->frameCount - 1, 0));
        if (last && last->image && last->time >= lastFrame) {
            shown_ = Shown{last->request, last->time};
            after.add([this, image = last->image, time = last->time, generation = generation_] {
                present(image, time, generation);
            });
        } else if (!shown_ || shown_->time < lastFrame) {
            pendingSeek_ = Seek{item_->end, {}};
            workReady_.notify_all();
        }
        observeAllLocked(currentTime_, after);
        if (endHandler_) after.add([h = endHandler_] { (*h)(); });
    }

    FrameSink& sink_;
    AudioOutput* audioOutput_;

    mutable std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable clockWake_;
    std::condition_variable fetchWake_;
    bool quit_ = false;

    std::shared_ptr<ItemState> item_;
    Status status_ = Status::unknown;
    TimeControlStatus timeControlStatus_ = TimeControlStatus::paused;
    std::string error_;
    double rate_ = 0;

    MediaTime currentTime_ = MediaTime::zero();
    MediaTime anchorTime_ = MediaTime::zero();
    Clock::time_point anchorWall_;
    bool clockRunning_ = false;
    bool filling_ = false;
    bool audioStarting_ = false;  // the output is being started; the clock waits for it
    bool audioClockLive_ = false; // the clock follows the output's played time
    uint64_t generation_ = 0;
    int64_t nextIndex_ = 0;
    std::deque<Fetched> fetched_;
    bool fetching_ = false;
    std::deque<Ahead> ahead_;
    std::optional<Seek> pendingSeek_;
    bool redrawPending_ = false;
    std::optional<Shown> shown_;

    std::map<ObserverID, Observer> observers_;
    ObserverID lastObserverID_ = 0;
    std::shared_ptr<std::function<void(Status)>> statusHandler_;
    std::shared_ptr<std::function<void(TimeControlStatus)>> timeControlHandler_;
    std::shared_ptr<std::function<void()>> endHandler_;
    Statistics statistics_;

    std::mutex presentMutex_;
    std::atomic<uint64_t> presentedGeneration_{0};
    std::mutex audioMutex_;
    bool audioStarted_ = false;

    std::thread renderThread_;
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
