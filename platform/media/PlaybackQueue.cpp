#include "platform/media/PlaybackQueue.h"

namespace vexa::media {

void PlaybackQueue::restart(int64_t next) {
    stop();
    nextIndex = next;
    filling_ = true;
}

void PlaybackQueue::stop() {
    ++generation_;
    filling_ = false;
    fetched.clear();
    composed.clear();
}

} // namespace vexa::media
