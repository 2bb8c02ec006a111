/*
 * Keeps photos sorted by start time and, as frames advance, hands those due in the next stretch to
 * PhotoWarmUp. The remembered stretch, guarded by the mutex, keeps successive frames from asking
 * again.
 */
#include "Render/PhotoSchedule.h"

#include "Render/PhotoWarmUp.h"

#include <algorithm>
#include <cmath>

namespace vexa {

PhotoSchedule::PhotoSchedule(std::vector<Entry> entries) : entries_(std::move(entries)) {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.start < b.start; });
}

std::vector<const PhotoSchedule::Entry*> PhotoSchedule::showing(double from, double until) const {
    std::vector<const Entry*> found;
    for (const Entry& entry : entries_) {
        // Relies on the order by start: no later entry can begin before `until`.
        if (entry.start >= until) break;
        if (entry.end > from) found.push_back(&entry);
    }
    return found;
}

void PhotoSchedule::reach(double time) const {
    if (entries_.empty() || !std::isfinite(time)) return;
    {
        // Asked again only once playback is half-way through the stretch asked
        // for, or has jumped back before it.
        std::lock_guard lock(mutex_);
        // With `ahead` 10, a call at 0 records 0 to 10; calls up to 5 return here, and one at 6
        // records 6 to 16. The initial bounds, 0 and -1, let the first call through.
        if (time >= warmedFrom_ && time + ahead / 2 <= warmedUntil_) return;
        warmedFrom_ = time;
        warmedUntil_ = time + ahead;
    }
    const auto due = showing(time, time + ahead);
    if (due.empty()) return;
    std::vector<std::shared_ptr<const Photo>> photos;
    for (const Entry* entry : due)
        photos.push_back(entry->photo);
    PhotoWarmUp::start(std::move(photos), due.front()->maxPixel);
}

} // namespace vexa
