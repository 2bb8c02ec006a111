#include "app/Core/AppModel.h"
#include "app/Core/Background.h"
#include "app/Core/QtImage.h"
#include "platform/media/FrameGrabber.h"

#include <algorithm>

namespace vexa::app {

namespace {

constexpr int thumbnailSide = 320;
constexpr int32_t thumbnailTimescale = 600;

} // namespace

std::optional<QImage> AppModel::thumbnail(const Ride& ride, double time) {
    const auto& chapters = ride.chapters();
    if (chapters.empty()) return std::nullopt;
    auto chapter =
        std::find_if(chapters.rbegin(), chapters.rend(), [&](const auto& c) { return c.start <= time; });
    const Ride::Chapter& chosen = chapter == chapters.rend() ? chapters.front() : *chapter;
    const double within = std::max(0.0, std::min(time - chosen.start, chosen.duration - 0.1));
    try {
        const auto at = media::MediaTime::fromSeconds(within, thumbnailTimescale);
        if (!at) return std::nullopt;
        media::FrameGrabber grabber(chosen.url, {thumbnailSide, media::SeekAccuracy::keyFrame});
        QImage image = toQImage(grabber.imageAt(*at).image);
        if (image.isNull()) return std::nullopt;
        return image;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AppModel::requestThumbnail(std::shared_ptr<const Ride> ride, double time, QObject* context,
                                std::function<void(std::optional<QImage>)> done) {
    runInBackground(
        context, [ride = std::move(ride), time] { return thumbnail(*ride, time); },
        [done = std::move(done)](QObject*, std::optional<QImage> image) { done(std::move(image)); });
}

void AppModel::startPosterFrame(RideItem* ride) {
    const double at = posterTime(ride->cameraRide()->duration());
    runInBackground(
        ride, [camera = ride->cameraRide(), at] { return thumbnail(*camera, at); },
        [](RideItem* ride, std::optional<QImage> image) { ride->setThumbnail(image.value_or(QImage())); });
}

void AppModel::startPhotoThumbnail(PhotoItem* photo) {
    runInBackground(
        photo,
        [picture = photo->photo()] {
            const auto image = picture->image(thumbnailSide);
            return image ? toQImage(*image) : QImage();
        },
        [](PhotoItem* photo, QImage image) { photo->setThumbnail(std::move(image)); });
}

} // namespace vexa::app
