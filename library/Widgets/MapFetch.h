#pragma once

#include "Widgets/SnapshotProvider.h"
#include "platform/geo/WebMercator.h"
#include "platform/image/Image.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace vexa {

// One map picture on its way. Fetching starts at once on a thread of its own,
// so no build waits on the network; the route map draws its plain panel until
// the picture arrives. The fetch ends, once, with the picture or without it
// (failure, or settle() giving up); destroying it stops the provider and joins
// the thread, so no fetch outlives what made it.
class MapFetch {
  public:
    // How long an export waits for a picture before it draws the plain panel.
    static constexpr std::chrono::seconds limit{20};

    MapFetch(std::shared_ptr<const SnapshotProvider> provider, const geo::MapRect& mapRect, int width,
             int height, MapStyle style);
    ~MapFetch();
    MapFetch(const MapFetch&) = delete;
    MapFetch& operator=(const MapFetch&) = delete;

    // The picture once it has arrived; none before and when there is none.
    std::shared_ptr<const image::Image> picture() const;
    bool isSettled() const;

    // Waits up to `wait` for the fetch to end and its arrival callbacks to
    // run. A fetch still running then is stopped and ends without a picture,
    // so every later frame draws the same map. Returns early, leaving the
    // fetch running, once `stop` is requested.
    void settle(std::chrono::milliseconds wait, std::stop_token stop = {});

    // Calls `arrived` once the picture is there: at once when it already is,
    // else later on the fetch's thread. Nothing is called when no picture comes.
    void whenArrived(std::function<void()> arrived);

  private:
    void finish(std::shared_ptr<const image::Image> picture);

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    bool settled_ = false;
    // Set once the arrival callbacks have run, so settle() returns after them.
    bool delivered_ = false;
    std::shared_ptr<const image::Image> picture_;
    std::vector<std::function<void()>> listeners_;
    std::jthread thread_; // last: stopped and joined before the rest goes
};

} // namespace vexa
