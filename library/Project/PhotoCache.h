#pragma once

#include "platform/image/Image.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vexa {

// Decoded photo pictures under text keys, bounded by their total bytes; the
// least recently used pictures go first. Safe to use from any thread.
class PhotoCache {
  public:
    explicit PhotoCache(size_t costLimit) : costLimit_(costLimit) {}

    // The one cache all photos share: 768 MiB.
    static PhotoCache& shared();

    std::shared_ptr<const image::Image> find(const std::string& key);
    // A picture larger than the whole limit is not kept.
    void store(const std::string& key, std::shared_ptr<const image::Image> picture);
    void removeAll();

    size_t totalCost() const;
    size_t costLimit() const { return costLimit_; }

  private:
    struct Entry {
        std::string key;
        std::shared_ptr<const image::Image> picture;
        size_t cost;
    };

    void evictOver(size_t limit);

    const size_t costLimit_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    size_t totalCost_ = 0;
};

} // namespace vexa
