/*
 * Keeps one recency list across all caches, with a map from cache and key to the list node so that
 * lookups need no scan. The list, the map and the byte total must change together.
 */
#include "app/Preview/FilmstripMemory.h"

#include "app/Preview/FilmstripCache.h"

#include <climits>
#include <iterator>

namespace vexa::app {

FilmstripMemory& FilmstripMemory::shared() {
    // Never destroyed: caches of items still alive at exit forget themselves here.
    static auto* memory = new FilmstripMemory;
    return *memory;
}

void FilmstripMemory::add(FilmstripCache& cache, int key, qint64 bytes) {
    // A key stored again with a nearer picture first gives back its old bytes.
    remove({&cache, key});
    order_.push_back({&cache, key, bytes});
    places_[{&cache, key}] = std::prev(order_.end());
    bytes_ += bytes;
    // Stopping at one entry keeps the newest even when it alone exceeds the budget.
    while (bytes_ > budget_ && order_.size() > 1) {
        // Copied, because remove() destroys the list node.
        const Entry oldest = order_.front();
        remove({oldest.cache, oldest.key});
        oldest.cache->evict(oldest.key);
    }
}

void FilmstripMemory::touch(const FilmstripCache& cache, int key) {
    const auto found = places_.find({&cache, key});
    if (found == places_.end()) return;
    // Splicing moves the node without invalidating the iterator in the map.
    order_.splice(order_.end(), order_, found->second);
}

void FilmstripMemory::forget(const FilmstripCache& cache) {
    // Places sort by cache first, so one cache's keys lie together from the lowest possible int.
    for (auto it = places_.lower_bound({&cache, INT_MIN});
         it != places_.end() && it->first.first == &cache;) {
        bytes_ -= it->second->bytes;
        order_.erase(it->second);
        it = places_.erase(it);
    }
}

void FilmstripMemory::remove(const Place& place) {
    const auto found = places_.find(place);
    if (found == places_.end()) return;
    bytes_ -= found->second->bytes;
    order_.erase(found->second);
    places_.erase(found);
}

} // namespace vexa::app
