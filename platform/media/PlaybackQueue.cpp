/*
 * Tracks the frames made ahead of playback: they wait in `fetched`, move on to `composed`, and are
 * judged there against the clock. restart() and stop() empty both stages and advance the
 * generation, which marks work begun earlier as stale. The readiness tests rely on `composed`
 * being in time order, oldest first.
 */
#include "platform/media/PlaybackQueue.h"

namespace vexa::media {

void PlaybackQueue::restart(int64_t next, double now) {
    stop();
    nextIndex = next;
    filling_ = true;
    restartedAt_ = now;
}

void PlaybackQueue::stop() {
    ++generation_;
    filling_ = false;
    firstShown = false;
    for (Fetched& frame : fetched)
        spent.push_back(std::move(frame.request));
    for (Composed& frame : composed)
        spent.push_back(std::move(frame.request));
    fetched.clear();
    composed.clear();
}

PlaybackQueue::Composed* PlaybackQueue::composedSlot(int64_t index) {
    for (Composed& frame : composed)
        if (frame.index == index) return &frame;
    return nullptr;
}

size_t PlaybackQueue::readyAhead() const {
    size_t count = 0;
    // Stops at the first frame still drawing: ready, ready, drawing, ready counts 2.
    while (count < composed.size() && composed[count].ready)
        ++count;
    return count;
}

bool PlaybackQueue::preRolled(int64_t frameCount, double now) const {
    if (fetchedAll(frameCount) && readyAhead() == composed.size()) return true;
    const size_t ready = readyForStart();
    // With preRoll 3 and one frame ready this turns true 0.5 s after the restart; with none ready
    // it stays false however late it is.
    return ready >= preRoll || (ready > 0 && now >= preRollEnds());
}

std::optional<size_t> PlaybackQueue::newestReadyDue(MediaTime now) const {
    std::optional<size_t> newest;
    for (size_t i = 0; i < composed.size() && composed[i].time <= now; ++i)
        if (composed[i].ready) newest = i;
    return newest;
}

} // namespace vexa::media
