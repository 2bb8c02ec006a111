/*
 * Fetches one map picture on a background thread and tells listeners when it arrives. The thread
 * and settle() both end the fetch through finish(), where the first caller fixes the outcome and
 * later calls change nothing. settled_ marks that outcome, while delivered_ follows once the
 * listeners have run.
 */
#include "Widgets/MapFetch.h"

#include <exception>

namespace vexa {

MapFetch::MapFetch(std::shared_ptr<const SnapshotProvider> provider, const geo::MapRect& mapRect, int width,
                   int height, MapStyle style) {
    thread_ = std::jthread(
        [this, provider = std::move(provider), mapRect, width, height, style](std::stop_token stop) {
            std::shared_ptr<const image::Image> picture;
            try {
                if (auto image = provider->snapshot(mapRect, width, height, style, stop))
                    picture = std::make_shared<const image::Image>(std::move(*image));
            } catch (const std::exception&) {
                // A failed map is the plain panel.
            }
            finish(std::move(picture));
        });
}

MapFetch::~MapFetch() {
    thread_.request_stop();
}

void MapFetch::finish(std::shared_ptr<const image::Image> picture) {
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(mutex_);
        if (settled_) return;
        settled_ = true;
        picture_ = picture;
        listeners.swap(listeners_);
    }
    // Listeners run without the lock, so they may call picture() or whenArrived() without
    // deadlock.
    if (picture)
        for (const auto& arrived : listeners)
            arrived();
    {
        std::lock_guard lock(mutex_);
        delivered_ = true;
    }
    changed_.notify_all();
}

std::shared_ptr<const image::Image> MapFetch::picture() const {
    std::lock_guard lock(mutex_);
    return picture_;
}

bool MapFetch::isSettled() const {
    std::lock_guard lock(mutex_);
    return settled_;
}

void MapFetch::settle(std::chrono::milliseconds wait, std::stop_token stop) {
    {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, stop, wait, [&] { return delivered_; }) || stop.stop_requested()) return;
    }
    // Settling comes before the stop request, so a picture that turns up late is discarded by
    // finish().
    finish(nullptr);
    thread_.request_stop();
}

void MapFetch::whenArrived(std::function<void()> arrived) {
    {
        std::lock_guard lock(mutex_);
        if (!settled_) {
            listeners_.push_back(std::move(arrived));
            return;
        }
        // Settled without a picture: the callback is dropped.
        if (!picture_) return;
    }
    arrived();
}

} // namespace vexa
