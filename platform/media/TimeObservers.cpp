/*
 * Keeps, for each observer, the next multiple of its interval at which it is due, and queues its
 * callback when playback reaches that point or the time jumps.
 */
#include "platform/media/TimeObservers.h"

#include <algorithm>
#include <cmath>

namespace vexa::media {

TimeObservers::ID TimeObservers::add(MediaTime interval, std::function<void(MediaTime)> callback) {
    // An invalid interval counts as zero and is then raised to a millisecond, so the divisions by
    // the interval below never divide by zero.
    const double seconds = interval.isValid() ? interval.seconds() : 0;
    const ID id = ++lastID_;
    observers_[id] = Observer{std::max(seconds, 0.001),
                              std::make_shared<std::function<void(MediaTime)>>(std::move(callback)), 0};
    return id;
}

void TimeObservers::remove(ID id) {
    observers_.erase(id);
}

void TimeObservers::jumped(MediaTime time, DeferredCalls& calls) {
    for (auto& [id, observer] : observers_) {
        observer.nextFire = (std::floor(time.seconds() / observer.interval) + 1) * observer.interval;
        calls.add([c = observer.callback, time] { (*c)(time); });
    }
}

void TimeObservers::reached(MediaTime now, DeferredCalls& calls) {
    const double seconds = now.seconds();
    for (auto& [id, observer] : observers_) {
        if (seconds + 1e-9 < observer.nextFire) continue;
        // Multiples passed in one step give a single call: at interval 0.5, due at 1.5, a time of
        // 2.6 calls once and sets 3.0.
        observer.nextFire = (std::floor(seconds / observer.interval) + 1) * observer.interval;
        calls.add([c = observer.callback, now] { (*c)(now); });
    }
}

double TimeObservers::nextDue(double bound) const {
    for (const auto& [id, observer] : observers_)
        bound = std::min(bound, observer.nextFire);
    return bound;
}

} // namespace vexa::media
