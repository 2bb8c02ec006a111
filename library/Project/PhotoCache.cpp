/*
 * Keeps pictures in a list ordered by use, with an index into it and a running byte total, and
 * lets overlapping requests for one key share a single make. mutex_ guards all of these and the
 * pending futures, but is released while a picture is being made.
 */
#include "Project/PhotoCache.h"

namespace vexa {

PhotoCache& PhotoCache::shared() {
    // Never destroyed: a decode still running on a pool thread when static
    // destructors run may yet reach it.
    static PhotoCache* cache = new PhotoCache(805306368);
    return *cache;
}

std::shared_ptr<const image::Image> PhotoCache::find(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // splice moves the node without invalidating iterators, so index_ stays correct.
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->picture;
}

std::shared_ptr<const image::Image>
PhotoCache::findOrMake(const std::string& key,
                       const std::function<std::shared_ptr<const image::Image>()>& make) {
    std::shared_future<std::shared_ptr<const image::Image>> pending;
    std::promise<std::shared_ptr<const image::Image>> made;
    {
        std::lock_guard lock(mutex_);
        if (auto it = index_.find(key); it != index_.end()) {
            entries_.splice(entries_.begin(), entries_, it->second);
            return it->second->picture;
        }
        if (auto it = making_.find(key); it != making_.end())
            pending = it->second;
        else
            making_.emplace(key, made.get_future().share());
    }
    // Waits without the lock, which the maker needs to finish; get also rethrows the maker's
    // exception. A `make` that asked for its own key would wait for itself forever.
    if (pending.valid()) return pending.get();
    std::shared_ptr<const image::Image> picture;
    try {
        picture = make();
    } catch (...) {
        made.set_exception(std::current_exception());
        std::lock_guard lock(mutex_);
        making_.erase(key);
        throw;
    }
    // Stored before the key leaves making_: in the other order a caller arriving in between would
    // find neither and make the picture again.
    store(key, picture);
    made.set_value(picture);
    std::lock_guard lock(mutex_);
    making_.erase(key);
    return picture;
}

void PhotoCache::store(const std::string& key, std::shared_ptr<const image::Image> picture) {
    if (!picture) return;
    const size_t cost = picture->byteCount();
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) {
        totalCost_ -= it->second->cost;
        entries_.erase(it->second);
        index_.erase(it);
    }
    if (cost > costLimit_) return;
    // The check above keeps this subtraction from wrapping.
    evictOver(costLimit_ - cost);
    entries_.push_front({key, std::move(picture), cost});
    index_[key] = entries_.begin();
    totalCost_ += cost;
}

void PhotoCache::removeAll() {
    std::lock_guard lock(mutex_);
    // Pictures still being made are not cancelled and are stored when done.
    entries_.clear();
    index_.clear();
    totalCost_ = 0;
}

size_t PhotoCache::totalCost() const {
    std::lock_guard lock(mutex_);
    return totalCost_;
}

void PhotoCache::evictOver(size_t limit) {
    while (totalCost_ > limit && !entries_.empty()) {
        totalCost_ -= entries_.back().cost;
        // The key lives in the entry, so the index goes first.
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

} // namespace vexa
