// The engine's threads: the render thread (seeks and redraws), the fetch and
// compose threads (frames ahead of the clock), the sound and the clock thread.
#include "platform/concurrency/CoreWait.h"
#include "platform/media/AudioPump.h"
#include "platform/media/PlayerEngine.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace vexa::media {

std::shared_ptr<const image::Image> Player::Engine::compose(ItemState& state, MediaTime t,
                                                            CompositionRequest& request,
                                                            std::optional<RenderSize> bounds) {
    const VideoComposition& video = *state.item->videoComposition;
    auto instruction = video.instructionAt(t);
    if (!instruction) return nullptr;
    request = state.frames->request(t, std::move(instruction), video.renderSize(), {}, state.form);
    request.preview = true;
    return fittedInto(state.compositor->render(request), bounds);
}

// The time whose frame is shown for `t`: the end shows the last frame.
MediaTime Player::Engine::frameTimeFor(const ItemState& state, MediaTime t) const {
    if (state.frameCount == 0) return t;
    const MediaTime last = state.item->videoComposition->frameTime(state.frameCount - 1);
    return t > last && t >= state.end ? last : t;
}

void Player::Engine::present(const std::shared_ptr<const image::Image>& image, MediaTime time,
                             uint64_t generation) {
    std::lock_guard presenting(presentMutex_);
    if (generation != presentedGeneration_.load()) return;
    sink_.present(image, time);
    ++framesPresented_;
}

void Player::Engine::renderLoop() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        DeferredCalls after;
        if (pendingSeek_ && item_) {
            runSeek(lock, after);
        } else if (redrawPending_ && item_ && !clock_.running() && !queue_.filling()) {
            runRedraw(lock);
        } else if (preRollingLocked() && queue_.preRolled(item_->frameCount, steadySeconds())) {
            // Everything left is composed (a short item), or the pre-roll's time is up.
            startClockLocked(after);
        } else {
            redrawPending_ = false;
            statistics_.redrawsAnswered = statistics_.redrawsAsked;
            if (preRollingLocked() && queue_.readyForStart() > 0)
                workReady_.wait_for(lock, std::chrono::duration<double>(
                                              std::max(queue_.preRollEnds() - steadySeconds(), 0.0)));
            else
                workReady_.wait(lock);
            continue;
        }
        lock.unlock();
        after.run();
        lock.lock();
    }
}

void Player::Engine::runSeek(std::unique_lock<std::mutex>& lock, DeferredCalls& after) {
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
    showLocked(Shown{std::move(request), seek.time});
    after.add([this] { fetchWake_.notify_all(); }); // for the spent request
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

void Player::Engine::runRedraw(std::unique_lock<std::mutex>& lock) {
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

void Player::Engine::fetchLoop() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!queue_.spent.empty()) {
            std::vector<CompositionRequest> spent = std::exchange(queue_.spent, {});
            lock.unlock();
            spent.clear();
            lock.lock();
            continue;
        }
        if (!queue_.filling() || !item_ || queue_.fetched.size() >= PlaybackQueue::fetchedCapacity ||
            queue_.nextIndex >= item_->frameCount) {
            fetchWake_.wait(lock);
            continue;
        }
        const VideoComposition& video = *item_->item->videoComposition;
        const int64_t onGrid = pacing_.next(queue_.nextIndex);
        int64_t index = onGrid;
        if (clock_.running()) {
            // A frame due before it could be drawn would show late: skip to one that will not.
            const double ahead = clock_.seconds() + pacing_.lead() * clock_.rate();
            const int64_t due = video.frameIndex(playbackTime(ahead));
            if (index < due) {
                pacing_.late(pacing_.epoch(), steadySeconds(), framesPerSecondLocked());
                index = pacing_.next(due);
            }
        }
        const auto skipped = [&](int64_t upTo) {
            return std::max<int64_t>(std::min(upTo, item_->frameCount) - queue_.nextIndex, 0);
        };
        statistics_.droppedByStride += skipped(onGrid);
        statistics_.droppedBeforeFetch += skipped(index) - skipped(onGrid);
        statistics_.framesDropped += skipped(index);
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
                    state->frames->request(time, std::move(instruction), video.renderSize(), {}, state->form);
                fetched.request.preview = true;
            }
        } catch (const std::exception& e) {
            fetched.failure = e.what();
        }
        fetched.pace.fetchSeconds = steadySeconds() - fetchStart;
        state.reset(); // a replaced item closes its decoders here, not under the lock
        lock.lock();
        statistics_.fetchSeconds += fetched.pace.fetchSeconds;
        queue_.fetching = false;
        if (generation == queue_.generation())
            queue_.fetched.push_back(std::move(fetched));
        else
            queue_.spent.push_back(std::move(fetched.request));
        // Woken with the lock let go: a thread woken under it may take the core from this
        // one, which then holds the lock, unable to run, while every other thread waits.
        lock.unlock();
        workReady_.notify_all();
        lock.lock();
    }
}

bool Player::Engine::canComposeLocked() const {
    return queue_.filling() && item_ && queue_.composed.size() < PlaybackQueue::composedCapacity &&
           !queue_.fetched.empty();
}

void Player::Engine::composeLoop(size_t worker) {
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
void Player::Engine::runCompose(std::unique_lock<std::mutex>& lock, size_t worker, DeferredCalls& after) {
    PlaybackQueue::Fetched fetched = std::move(queue_.fetched.front());
    queue_.fetched.pop_front();
    after.add([this] { fetchWake_.notify_all(); });
    if (fetched.failure) {
        failLocked(std::runtime_error(*fetched.failure), after);
        return;
    }
    if (clock_.running() && playbackTime(clock_.seconds()) >= fetched.pace.until) {
        // Too late already: drawing it would only hold up frames that can still be shown.
        ++statistics_.droppedBeforeDraw;
        droppedLateLocked(fetched.pace);
        queue_.spent.push_back(std::move(fetched.request));
        return;
    }
    const uint64_t generation = queue_.generation();
    auto state = item_;
    CompositionRequest request = fetched.request;
    queue_.composed.push_back(
        {fetched.index, fetched.time, nullptr, std::move(fetched.request), false, fetched.pace});
    statistics_.mostComposedAhead =
        std::max(statistics_.mostComposedAhead, static_cast<int64_t>(queue_.composed.size()));
    const auto bounds = outputBounds_;
    lock.unlock();
    std::shared_ptr<const image::Image> image;
    std::optional<std::string> failure;
    const double waitStart = concurrency::secondsWaitingForACore();
    const double drawStart = steadySeconds();
    try {
        if (request.instruction) image = fittedInto(state->aheadCompositors[worker]->render(request), bounds);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    const double drawEnd = steadySeconds();
    const double waited = concurrency::secondsWaitingForACore() - waitStart;
    // The slot holds the request too, unless the clock passed the frame over: then this
    // copy is the last, let go here rather than under the lock.
    request = {};
    lock.lock();
    after.add([state] {}); // so a replaced item's last hold is let go outside the lock
    ++statistics_.framesRendered;
    statistics_.drawSeconds += drawEnd - drawStart;
    statistics_.drawWaitSeconds += waited;
    // A compositor's first frame fills its caches and buffers: slow, and no sign of its pace.
    const bool cold = !state->aheadDrawn[worker];
    state->aheadDrawn[worker] = true;
    if (generation != queue_.generation()) return;
    pacing_.drawn(fetched.pace.fetchSeconds, drawEnd - drawStart, drawEnd, waited, cold);
    if (failure) {
        failLocked(std::runtime_error(*failure), after);
        return;
    }
    // The clock may have passed the frame over for a newer one meanwhile.
    PlaybackQueue::Composed* slot = queue_.composedSlot(fetched.index);
    if (!slot) return;
    slot->image = std::move(image);
    slot->ready = true;
    if (preRollingLocked() && queue_.preRolled(item_->frameCount, steadySeconds())) startClockLocked(after);
    after.add([this] {
        workReady_.notify_all();
        clockWake_.notify_all();
    });
}

// With sound, the clock starts when the output does, so picture and sound begin together.
void Player::Engine::startClockLocked(DeferredCalls& after) {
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

void Player::Engine::runClockLocked(bool followSound, DeferredCalls& after) {
    pacing_.begin(framesPerSecondLocked(), steadySeconds());
    clock_.start(followSound);
    status_.setTimeControlStatus(TimeControlStatus::playing, after);
    clockWake_.notify_all();
}

void Player::Engine::startAudio(const std::shared_ptr<ItemState>& state, MediaTime from,
                                uint64_t generation) {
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

void Player::Engine::stopAudio() {
    std::lock_guard audio(audioMutex_);
    if (audioStarted_ && audioOutput_) audioOutput_->stop();
    audioStarted_ = false;
}

void Player::Engine::clockLoop() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!clock_.running() || !item_) {
            if (preRollingLocked() && !queue_.firstShown && queue_.readyAhead() > 0)
                showFirstFrameLocked(lock);
            else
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
                ++statistics_.droppedAfterDraw;
                droppedLateLocked(composed.front().pace);
                queue_.spent.push_back(std::move(composed.front().request));
                composed.pop_front();
            }
            PlaybackQueue::Composed frame = std::move(composed.front());
            composed.pop_front();
            if (now >= frame.pace.until && now < item_->end) {
                // Shown past its stretch it would trail the sound: the next frame is due.
                ++statistics_.droppedAfterDraw;
                droppedLateLocked(frame.pace);
                queue_.spent.push_back(std::move(frame.request));
            } else {
                if (lastPresented_)
                    statistics_.longestGap = std::max(statistics_.longestGap, frame.index - *lastPresented_);
                lastPresented_ = frame.index;
                showLocked(Shown{std::move(frame.request), frame.time});
                after.add([this, image = std::move(frame.image), time = frame.time,
                           generation = queue_.generation()] {
                    if (image) present(image, time, generation);
                });
            }
            after.add([this] {
                workReady_.notify_all();
                fetchWake_.notify_all(); // for the spent requests
            });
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

// The picture moves as soon as the first frame is drawn, while the clock waits for the
// pre-roll behind it: at most a frame early, and the sound still starts where playback
// did. A pause meanwhile holds this frame. Presented by this thread, as every playback
// frame is, so the frames reach the screen in order.
void Player::Engine::showFirstFrameLocked(std::unique_lock<std::mutex>& lock) {
    PlaybackQueue::Composed frame = std::move(queue_.composed.front());
    queue_.composed.pop_front();
    queue_.firstShown = true;
    clock_.hold(frame.time);
    showLocked(Shown{std::move(frame.request), frame.time});
    lastPresented_ = frame.index;
    const uint64_t generation = queue_.generation();
    lock.unlock();
    if (frame.image) present(frame.image, frame.time, generation);
    workReady_.notify_all();
    fetchWake_.notify_all();
    lock.lock();
}

void Player::Engine::showLocked(std::optional<Shown> shown) {
    if (shown_) queue_.spent.push_back(std::move(shown_->request));
    shown_ = std::move(shown);
}

void Player::Engine::droppedLateLocked(const PlaybackQueue::Pace& pace) {
    ++statistics_.framesDropped;
    pacing_.late(pace.epoch, steadySeconds(), framesPerSecondLocked());
}

// Output frames a second of playback at the current rate.
double Player::Engine::framesPerSecondLocked() const {
    return clock_.rate() / item_->item->videoComposition->frameDuration().seconds();
}

void Player::Engine::reachEndLocked(DeferredCalls& after) {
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
        showLocked(Shown{std::move(last->request), last->time});
        after.add([this, image = last->image, time = last->time, generation = queue_.generation()] {
            present(image, time, generation);
        });
    } else {
        if (last) queue_.spent.push_back(std::move(last->request));
        if (!shown_ || shown_->time < lastFrame) {
            pendingSeek_ = Seek{item_->end, {}};
            workReady_.notify_all();
        }
    }
    observers_.jumped(clock_.heldTime(), after);
    status_.reachedEnd(after);
}

} // namespace vexa::media
