#pragma once

#include "platform/image/Image.h"

#include <cstddef>
#include <functional>
#include <future>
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
    // The picture kept under `key`, else the one `make` returns, kept. Callers asking
    // for a key while it is being made wait for that picture instead of making it
    // again: several compositors reach a photo's first frames at once.
    std::shared_ptr<const image::Image>
    findOrMake(const std::string& key, const std::function<std::shared_ptr<const image::Image>()>& make);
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
    std::unordered_map<std::string, std::shared_future<std::shared_ptr<const image::Image>>> making_;
    size_t totalCost_ = 0;
};

} // namespace vexa
