#include "app/Edit/FilmstripCache.h"

#include "app/Core/QtImage.h"
#include "app/Core/Task.h"
#include "platform/media/FrameGrabber.h"

#include <algorithm>
#include <cmath>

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

// Grabs the keys' pictures chapter by chapter, in order, posting each as it comes.
void grab(const Ride& ride, const std::vector<int>& keys, std::stop_token stop,
          const std::function<void(int, QImage)>& deliver) {
    media::FrameGrabber::Options options;
    options.maxPixelSide = maxSideFor(ride);
    for (const Ride::Chapter& chapter : ride.chapters()) {
        std::vector<int> own;
        for (int k : keys) {
            const double t = k / 2.0;
            if (chapter.start <= t && t < chapter.start + chapter.duration) own.push_back(k);
        }
        if (own.empty()) continue;
        if (stop.stop_requested()) return;
        try {
            media::FrameGrabber grabber(chapter.url, options);
            for (int k : own) {
                if (stop.stop_requested()) return;
                const double t = std::max(k / 2.0 - chapter.start, 0.0);
                try {
                    auto picture = grabber.imageAt(
                        media::MediaTime::fromSeconds(t, 600).value_or(media::MediaTime::zero()));
                    deliver(k, toQImage(picture.image));
                } catch (const std::exception&) {
                    // A frame that cannot be made leaves an empty tile.
                }
            }
        } catch (const std::exception&) {
            // A chapter that cannot be opened leaves its tiles empty.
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
    return found->second;
}

void FilmstripCache::request(const std::vector<double>& times, double) {
    // Key frames answer every tolerance the strip asks for, and decode fastest.
    std::set<int> wanted;
    for (double t : times) {
        if (!std::isfinite(t)) continue;
        const int k = key(t);
        if (!images_.contains(k) && !pending_.contains(k)) wanted.insert(k);
    }
    if (wanted.empty() || !ride_) return;
    pending_.insert(wanted.begin(), wanted.end());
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
            [ride = ride_, share, channel = ReplyChannel(this), self = this](std::stop_token stop) {
                grab(*ride, share, stop, [&](int k, QImage picture) {
                    channel.post([self, k, picture = std::move(picture)]() mutable {
                        self->store(k, std::move(picture));
                    });
                });
            },
            [this, share](TaskOutcome<void>) { finish(share); });
    }
}

void FilmstripCache::store(int key, QImage image) {
    pending_.erase(key);
    const qint64 bytes = image.sizeInBytes();
    images_[key] = std::move(image);
    memory_.add(*this, key, bytes);
    emit imagesChanged();
}

void FilmstripCache::finish(const std::vector<int>& keys) {
    for (int k : keys)
        pending_.erase(k);
}

} // namespace vexa::app
