#include "app/Preview/FilmstripCache.h"

#include "app/Core/QtImage.h"
#include "app/Core/Task.h"
#include "platform/media/FrameGrabber.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vexa::app {

namespace {

constexpr int thumbnailWidth = 240;
// A batch shares its keys among this many grabbers at most, each streaming its pictures.
constexpr int grabbersPerBatch = 3;

// Longest side that makes the picture 240 pixels wide, height following.
int maxSideFor(const Ride& ride) {
    const auto size = ride.displaySize();
    if (size.width <= 0 || size.height <= size.width) return thumbnailWidth;
    return static_cast<int>(std::ceil(thumbnailWidth * size.height / size.width));
}

// The nearest a thumbnail need be to its time, whatever the strip asks.
constexpr double leastTolerance = 0.05;

// Grabs the keys' pictures chapter by chapter, in order, posting each as it comes with
// how far its frame lies from the key's time. The key frame before a time is cheapest;
// once one lies beyond the tolerance (long key-frame gaps, a zoomed strip) the rest of
// the chapter decodes forward to the frame showing at each time.
void grab(const Ride& ride, const std::vector<int>& keys, double tolerance, std::stop_token stop,
          const std::function<void(int, QImage, double)>& deliver) {
    media::FrameGrabber::Options keyFrames;
    keyFrames.maxPixelSide = maxSideFor(ride);
    media::FrameGrabber::Options exact = keyFrames;
    exact.accuracy = media::SeekAccuracy::exact;
    for (const Ride::Chapter& chapter : ride.chapters()) {
        std::vector<int> own;
        for (int k : keys) {
            const double t = k / 2.0;
            if (chapter.start <= t && t < chapter.start + chapter.duration) own.push_back(k);
        }
        if (own.empty()) continue;
        std::optional<media::FrameGrabber> keyGrabber, exactGrabber;
        bool keyFramesTooFar = false;
        for (int k : own) {
            if (stop.stop_requested()) return;
            const double t = std::max(k / 2.0 - chapter.start, 0.0);
            const auto time = media::MediaTime::fromSeconds(t, 600).value_or(media::MediaTime::zero());
            try {
                if (!keyFramesTooFar) {
                    if (!keyGrabber) keyGrabber.emplace(chapter.url, keyFrames);
                    auto picture = keyGrabber->imageAt(time);
                    const double offset = std::abs(picture.actualTime.seconds() - t);
                    if (offset <= tolerance) {
                        deliver(k, toQImage(picture.image), offset);
                        continue;
                    }
                    keyFramesTooFar = true;
                }
                if (!exactGrabber) exactGrabber.emplace(chapter.url, exact);
                // The frame showing then is as near as a thumbnail gets.
                deliver(k, toQImage(exactGrabber->imageAt(time).image), 0);
            } catch (const std::exception&) {
                // A chapter that cannot be opened, or a frame that cannot be made,
                // leaves an empty tile.
            }
        }
    }
}

} // namespace

FilmstripCache::FilmstripCache(std::shared_ptr<const Ride> ride, QObject* parent, FilmstripMemory& memory)
    : QObject(parent), ride_(std::move(ride)), memory_(memory) {}

FilmstripCache::~FilmstripCache() {
    memory_.forget(*this);
}

FilmstripCache* FilmstripCache::of(QObject* item, const std::shared_ptr<const Ride>& ride) {
    if (auto* cache = item->findChild<FilmstripCache*>(QString(), Qt::FindDirectChildrenOnly)) return cache;
    return new FilmstripCache(ride, item);
}

int FilmstripCache::key(double seconds) {
    return static_cast<int>(std::lround(seconds * 2));
}

QImage FilmstripCache::image(double near) {
    const int k = key(near);
    const auto found = images_.find(k);
    if (found == images_.end()) return {};
    memory_.touch(*this, k);
    return found->second.image;
}

std::optional<double> FilmstripCache::offset(double near) const {
    const auto found = images_.find(key(near));
    if (found == images_.end()) return std::nullopt;
    return found->second.offset;
}

std::set<int> FilmstripCache::pending() const {
    std::set<int> keys;
    for (const auto& [k, tolerance] : pending_)
        keys.insert(k);
    return keys;
}

void FilmstripCache::request(const std::vector<double>& times, double tolerance) {
    tolerance = std::isfinite(tolerance) ? std::max(tolerance, leastTolerance) : leastTolerance;
    std::set<int> wanted;
    for (double t : times) {
        if (!std::isfinite(t)) continue;
        const int k = key(t);
        const auto stored = images_.find(k);
        if (stored != images_.end() && stored->second.offset <= tolerance) continue;
        const auto making = pending_.find(k);
        if (making != pending_.end() && making->second <= tolerance) continue;
        wanted.insert(k);
    }
    if (wanted.empty() || !ride_) return;
    for (int k : wanted)
        pending_[k] = tolerance;
    ++batches_;

    const std::vector<int> keys(wanted.begin(), wanted.end());
    const int groups = std::clamp(static_cast<int>(keys.size()) / 4, 1, grabbersPerBatch);
    for (int g = 0; g < groups; ++g) {
        std::vector<int> share;
        for (size_t i = static_cast<size_t>(g); i < keys.size(); i += static_cast<size_t>(groups)) {
            share.push_back(keys[i]);
        }
        // Pictures stream back one by one as they are made.
        runTask(
            this,
            [ride = ride_, share, tolerance, channel = ReplyChannel(this),
             self = this](std::stop_token stop) {
                grab(*ride, share, tolerance, stop, [&](int k, QImage picture, double offset) {
                    channel.post([self, k, thumbnail = Thumbnail{std::move(picture), offset}]() mutable {
                        self->store(k, std::move(thumbnail));
                    });
                });
            },
            [this, share, tolerance](TaskOutcome<void>) { finish(share, tolerance); });
    }
}

void FilmstripCache::store(int key, Thumbnail thumbnail) {
    const auto making = pending_.find(key);
    if (making != pending_.end() && thumbnail.offset <= making->second) pending_.erase(making);
    // Batches of different tolerances may finish in any order: the nearer picture stays.
    const auto stored = images_.find(key);
    if (stored != images_.end() && stored->second.offset <= thumbnail.offset) return;
    const qint64 bytes = thumbnail.image.sizeInBytes();
    images_[key] = std::move(thumbnail);
    memory_.add(*this, key, bytes);
    emit imagesChanged();
}

void FilmstripCache::finish(const std::vector<int>& keys, double tolerance) {
    // A later, closer batch of the same keys is still running: its keys stay pending.
    for (int k : keys) {
        const auto making = pending_.find(k);
        if (making != pending_.end() && making->second >= tolerance) pending_.erase(making);
    }
}

} // namespace vexa::app
