#include "Render/PhotoWarmUp.h"

#include "platform/concurrency/TaskGroup.h"

#include <exception>

namespace vexa::PhotoWarmUp {
namespace {

// Outlives every build. At exit queued decodes are dropped and a running one
// is waited for.
struct Decodes {
    concurrency::TaskGroup tasks;
};

Decodes& decodes() {
    static Decodes shared;
    return shared;
}

} // namespace

void start(std::vector<std::shared_ptr<const Photo>> photos, int maxPixel) {
    if (photos.empty()) return;
    concurrency::TaskGroup& tasks = decodes().tasks;
    tasks.run([photos = std::move(photos), maxPixel, stop = tasks.stopToken()] {
        for (const auto& photo : photos) {
            if (stop.stop_requested()) return;
            try {
                photo->image(maxPixel);
            } catch (const std::exception&) {
                // The compositor meets the same failure and draws the lane empty.
            }
        }
    });
}

void wait() {
    decodes().tasks.wait();
}

} // namespace vexa::PhotoWarmUp
