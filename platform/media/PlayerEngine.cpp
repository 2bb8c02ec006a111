// The engine's commands, called from any thread: they change state under the
// mutex and wake the threads.
#include "platform/media/PlayerEngine.h"

#include "platform/image/Scaling.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vexa::media {

double Player::Engine::steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Area means when reducing, mixed bilinearly when enlarging; as it is when it has that size.
std::shared_ptr<const image::Image> Player::Engine::fittedInto(std::shared_ptr<const image::Image> frame,
                                                               std::optional<RenderSize> bounds) {
    // The same pointer comes back, without a copy, when there is nothing to fit. The empty check
    // also keeps the divisions below from dividing by zero.
    if (!frame || frame->isEmpty() || !bounds) return frame;
    // The smaller ratio keeps the shape and fits both sides: 1920x1080 into 1280x1000 gives
    // min(0.667, 0.926), so 1280x720.
    const double scale =
        std::min(double(bounds->width) / frame->width(), double(bounds->height) / frame->height());
    // Rounding can reach zero for very thin frames: 4000x2 into 400x400 scales by 0.1, and the
    // height of 0.2 is lifted to 1.
    const int width = std::max(1, static_cast<int>(std::lround(frame->width() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(frame->height() * scale)));
    if (width == frame->width() && height == frame->height()) return frame;
    return std::make_shared<image::Image>(
        image::scaled(image::view(*frame), width, height, image::ScaleFilter::box));
}

Player::Engine::Engine(FrameSink& sink, AudioOutput* audioOutput)
    : sink_(sink), audioOutput_(audioOutput), clock_(audioOutput) {
    // Set before any thread exists, so it needs no lock. The threads start in the constructor's
    // body, when every member they may touch has been constructed.
    queue_.preRoll = startPreRoll;
    renderThread_ = std::thread([this] { renderLoop(); });
    for (size_t i = 0; i < PlaybackQueue::composeThreads; ++i)
        composeThreads_.emplace_back([this, i] { composeLoop(i); });
    fetchThread_ = std::thread([this] { fetchLoop(); });
    clockThread_ = std::thread([this] { clockLoop(); });
}

// Ends the threads first and then settles what they leave behind. Once they are joined, none of
// them can touch the sound or the pending seek, so `pendingSeek_` is read without the mutex.
Player::Engine::~Engine() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a thread which has just checked its wait condition cannot
        // miss the notification that follows.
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
    // A seek that was never carried out still gets its answer, on the thread destroying the
    // player.
    if (pendingSeek_ && pendingSeek_->completion) pendingSeek_->completion(false);
    std::lock_guard lock(retireMutex_);
    if (retiring_.joinable()) retiring_.join();
}

void Player::Engine::retire(std::shared_ptr<ItemState> state) {
    if (!state) return;
    std::lock_guard lock(retireMutex_);
    // At most one item is being let go at a time. Assigning to a std::thread that is still
    // joinable would terminate the program, so a second replacement in quick succession waits here
    // for the first.
    if (retiring_.joinable()) retiring_.join();
    retiring_ = std::thread([state = std::move(state)]() mutable { state.reset(); });
}

// Clears the old item completely before trying the new one, so a failure leaves no item rather
// than the old one. Callbacks collect in `after` and run once the mutex is released, which lets
// them call the player again without deadlocking.
void Player::Engine::replaceCurrentItem(std::shared_ptr<const PlayerItem> item, MediaTime opening) {
    DeferredCalls after;
    std::shared_ptr<ItemState> replaced;
    {
        std::lock_guard lock(mutex_);
        stopPlaybackLocked(after);
        clock_.setRate(0);
        supersedeSeekLocked(after);
        showLocked(std::nullopt);
        clock_.hold(MediaTime::zero());
        replaced = std::move(item_);
        error_.clear();
        Status status = Status::unknown;
        // A null item skips the setup and leaves the status at unknown with no error.
        if (item) {
            try {
                if (!item->composition || !item->videoComposition)
                    throw std::invalid_argument("player item without a composition or video composition");
                // Built in a local and moved to `item_` only when complete: if a step throws, the
                // partial state is dropped, `item_` stays null and the exception's text becomes
                // the error.
                auto state = std::make_shared<ItemState>();
                state->item = item;
                state->frames = std::make_unique<FrameSource>(item->composition);
                state->compositor = item->videoComposition->makeCompositor();
                if (!state->compositor) throw std::invalid_argument("video composition made no compositor");
                // With three compose threads an item owns four compositors, counting the render
                // thread's, so no two threads share one.
                for (size_t i = 0; i < PlaybackQueue::composeThreads; ++i) {
                    state->aheadCompositors.push_back(item->videoComposition->makeCompositor());
                    if (!state->aheadCompositors.back())
                        throw std::invalid_argument("video composition made no compositor");
                }
                state->aheadDrawn.assign(state->aheadCompositors.size(), false);
                // One form serves all the compositors, so a single one that cannot draw planes
                // keeps the item on pictures.
                const bool planes =
                    std::all_of(state->aheadCompositors.begin(), state->aheadCompositors.end(),
                                [](const auto& compositor) { return compositor->drawsPlanes(); });
                if (planes && state->compositor->drawsPlanes()) state->form = FrameForm::planes;
                // A negative end becomes zero, which keeps the range for `at` valid. For an end of
                // 10 s, an opening at 12 s is held to 10 s; an invalid opening becomes zero.
                state->end = max(item->endTime(), MediaTime::zero());
                state->frameCount = item->videoComposition->frameCount(state->end);
                const MediaTime at =
                    opening.isValid() ? min(max(opening, MediaTime::zero()), state->end) : MediaTime::zero();
                item_ = std::move(state);
                status = Status::readyToPlay;
                clock_.hold(at);
                // The opening frame is an ordinary seek without a completion, picked up by the
                // render thread after the notification below.
                pendingSeek_ = Seek{at, {}};
            } catch (const std::exception& e) {
                error_ = e.what();
                status = Status::failed;
            }
        }
        status_.setStatus(status, after);
    }
    workReady_.notify_all();
    after.run();
    // Called without the mutex, because it may wait for the previous item's thread.
    retire(std::move(replaced));
}

std::shared_ptr<const PlayerItem> Player::Engine::currentItem() const {
    std::lock_guard lock(mutex_);
    return item_ ? item_->item : nullptr;
}

// A change of rate during playback is a stop and a fresh start from the current time: frames made
// ahead are dropped and filling begins again. Without a ready item a positive rate is ignored.
void Player::Engine::setRate(double rate) {
    if (!std::isfinite(rate) || rate < 0) rate = 0;
    DeferredCalls after;
    {
        std::lock_guard lock(mutex_);
        if (rate == 0) {
            if (clock_.rate() > 0) {
                // The time is held before stopPlaybackLocked() stops the clock, so the pause keeps
                // the position playback had reached. Pausing while already paused skips this and
                // reports no jump to the observers.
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
            // Held at 10 s of a 10 s item, play becomes a seek to zero. A pending seek already
            // decides where playback goes on, so it is left alone, and an item of zero length has
            // no beginning to return to.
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

double Player::Engine::rate() const {
    std::lock_guard lock(mutex_);
    return clock_.rate();
}

Player::TimeControlStatus Player::Engine::timeControlStatus() const {
    std::lock_guard lock(mutex_);
    return status_.timeControlStatus();
}

Player::Status Player::Engine::status() const {
    std::lock_guard lock(mutex_);
    return status_.status();
}

std::string Player::Engine::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

MediaTime Player::Engine::currentTime() const {
    std::lock_guard lock(mutex_);
    return nowLocked();
}

void Player::Engine::seek(MediaTime time, std::function<void(bool)> completion) {
    DeferredCalls after;
    {
        std::lock_guard lock(mutex_);
        // The older seek is answered with false even when the new one is then refused for an
        // invalid time.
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

void Player::Engine::step(int count) {
    // setRate() and seek() each lock the mutex, which is not recursive, so both calls stay outside
    // the locked block.
    setRate(0);
    MediaTime target;
    {
        std::lock_guard lock(mutex_);
        if (!item_) return;
        const VideoComposition& video = *item_->item->videoComposition;
        // Counting from a pending seek lets quick steps add up: a second step(1) before the first
        // is drawn moves on from the first one's target instead of repeating it.
        const MediaTime from = pendingSeek_ ? pendingSeek_->time : clock_.heldTime();
        // An item without frames gives 0 rather than -1, since std::clamp needs its upper bound no
        // lower than its lower one. With 300 frames, stepping 5 on from 299 stays at 299.
        const int64_t last = std::max<int64_t>(item_->frameCount - 1, 0);
        const int64_t index = std::clamp<int64_t>(video.frameIndex(from) + count, 0, last);
        target = video.frameTime(index);
    }
    seek(target, {});
}

void Player::Engine::redrawCurrentFrame() {
    {
        std::lock_guard lock(mutex_);
        // A flag rather than a queue: several calls before the render thread takes it lead to one
        // redraw, though each is counted as asked.
        redrawPending_ = true;
        ++statistics_.redrawsAsked;
    }
    workReady_.notify_all();
}

void Player::Engine::setOutputBounds(std::optional<RenderSize> bounds) {
    // A view without area counts as no bounds, so fittedInto() never scales by zero or a negative
    // factor. No thread is woken, since the change waits for the next frame drawn.
    if (bounds && (bounds->width <= 0 || bounds->height <= 0)) bounds.reset();
    std::lock_guard lock(mutex_);
    outputBounds_ = bounds;
}

// Keeps setPreRoll() from silently cutting the shared start's 6 frames should the capacity of 12
// shrink.
static_assert(Player::sharedStartPreRoll <= PlaybackQueue::composedCapacity);

void Player::Engine::setPreRoll(size_t frames) {
    std::lock_guard lock(mutex_);
    // At 0, preRolled() would be true with no frame ready and the clock could start on nothing.
    queue_.preRoll = std::clamp<size_t>(frames, 1, PlaybackQueue::composedCapacity);
}

Player::ObserverID Player::Engine::addPeriodicTimeObserver(MediaTime interval,
                                                           std::function<void(MediaTime)> callback) {
    std::lock_guard lock(mutex_);
    return observers_.add(interval, std::move(callback));
}

void Player::Engine::removeTimeObserver(ObserverID id) {
    std::lock_guard lock(mutex_);
    observers_.remove(id);
}

void Player::Engine::setStatusHandler(std::function<void(Status)> handler) {
    std::lock_guard lock(mutex_);
    status_.setStatusHandler(std::move(handler));
}

void Player::Engine::setTimeControlStatusHandler(std::function<void(TimeControlStatus)> handler) {
    std::lock_guard lock(mutex_);
    status_.setTimeControlStatusHandler(std::move(handler));
}

void Player::Engine::setEndHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    status_.setEndHandler(std::move(handler));
}

Player::Statistics Player::Engine::statistics() const {
    std::lock_guard lock(mutex_);
    Statistics s = statistics_;
    // These three are kept outside `statistics_`: an atomic count, the pacing's stride and the
    // item's own decoder count, which reads 0 without an item.
    s.framesPresented = framesPresented_;
    s.stride = pacing_.stride();
    s.framesDecoded = item_ ? item_->frames->decodedFrameCount() : 0;
    return s;
}

void Player::Engine::supersedeSeekLocked(DeferredCalls& after) {
    // Moved into the deferred call before the reset destroys the seek; it runs after the caller
    // releases the mutex.
    if (pendingSeek_ && pendingSeek_->completion)
        after.add([c = std::move(pendingSeek_->completion)] { c(false); });
    pendingSeek_.reset();
}

// Stops the clock and drops frames composed ahead; the rate is left to the caller.
void Player::Engine::stopPlaybackLocked(DeferredCalls& after) {
    // Tested before the clock and `audioStarting_` are reset below, which would hide that sound is
    // playing or starting. The stop itself is deferred until the mutex is free.
    if (audioOutput_ && (audioStarting_ || clock_.followsSound())) after.add([this] { stopAudio(); });
    queue_.stop();
    after.add([this] { fetchWake_.notify_all(); }); // for the spent requests
    // Must follow queue_.stop(), which advances the generation; copied earlier, it would still
    // match the frames just dropped.
    markPresentableLocked();
    clock_.stop();
    audioStarting_ = false;
    status_.setTimeControlStatus(TimeControlStatus::paused, after);
}

void Player::Engine::startFillingLocked(MediaTime from, DeferredCalls& after) {
    // Filling begins after the frame containing `from`: if that is frame 30, the first one fetched
    // is 31.
    const int64_t first = item_->item->videoComposition->frameIndex(from) + 1;
    const double now = steadySeconds();
    queue_.restart(first, now);
    pacing_.restart(first, now);
    lastPresented_.reset();
    // The restart advanced the generation again, so the copy made when playback stopped is already
    // out of date.
    markPresentableLocked();
    clock_.setAnchor(from);
    // The clock is anchored at `from` but does not run yet; playback is only waiting until enough
    // frames are ready.
    clock_.stop();
    fetchWake_.notify_all();
    status_.setTimeControlStatus(TimeControlStatus::waitingToPlay, after);
}

// Leaves the item in place but paused. While the status is failed, setRate() ignores positive
// rates and seek() answers false.
void Player::Engine::failLocked(const std::exception& e, DeferredCalls& after) {
    error_ = e.what();
    stopPlaybackLocked(after);
    clock_.setRate(0);
    status_.setStatus(Status::failed, after);
}

} // namespace vexa::media
