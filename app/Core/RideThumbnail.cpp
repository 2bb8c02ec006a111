/*
 * Makes the small pictures for rides and photos in tasks away from the main thread, and hands them
 * back in the tasks' replies. Both ride paths end in the blocking thumbnail function, which turns
 * a time in the ride into a time in one chapter's file and grabs a frame there. Photo pictures go
 * through photoThumbnails_, which is asked first whether one is wanted, is then given the running
 * task, and last gets the picture.
 */
#include "app/Core/AppModel.h"
#include "app/Core/QtImage.h"
#include "app/Core/Task.h"
#include "platform/media/FrameGrabber.h"

#include <algorithm>

namespace vexa::app {

namespace {

constexpr int thumbnailSide = 320;
constexpr int32_t thumbnailTimescale = 600;
// A photo's row shows a 64×36 box: kept sharp on a screen of two pixels a point, and no larger.
constexpr QSize photoThumbnailSize{128, 72};

} // namespace

std::optional<QImage> AppModel::thumbnail(const Ride& ride, double time) {
    const auto& chapters = ride.chapters();
    if (chapters.empty()) return std::nullopt;
    // Searching from the back finds the last chapter that starts at or before the time, so
    // chapters must be in order of start. With starts 0 and 60, time 75 gives the second; a time
    // before the first start falls to the first.
    auto chapter =
        std::find_if(chapters.rbegin(), chapters.rend(), [&](const auto& c) { return c.start <= time; });
    const Ride::Chapter& chosen = chapter == chapters.rend() ? chapters.front() : *chapter;
    // Stays 0.1 s short of the chapter's end: in a 60 s chapter, 60 becomes 59.9. A chapter
    // shorter than 0.1 s makes the bound negative, which the outer max lifts to 0.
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
    runTask(
        context, [ride = std::move(ride), time] { return thumbnail(*ride, time); },
        [done = std::move(done)](TaskOutcome<std::optional<QImage>> outcome) {
            done(outcome.value.value_or(std::nullopt));
        });
}

void AppModel::startPosterFrame(RideItem* ride) {
    // The duration and the camera ride are read before the task starts, so the work itself never
    // touches the item.
    const double at = posterTime(ride->cameraRide()->duration());
    runTask(
        ride, [camera = ride->cameraRide(), at] { return thumbnail(*camera, at); },
        [ride](TaskOutcome<std::optional<QImage>> outcome) {
            // A task without a value and a ride without a picture both set a null image.
            ride->setThumbnail(outcome.value.value_or(std::nullopt).value_or(QImage()));
        });
}

void AppModel::showPhotoThumbnail(PhotoItem& photo) {
    if (!photoThumbnails_.shown(photo)) return;
    photoThumbnails_.making(
        photo.id(), runTask(
                        &photo,
                        [picture = photo.photo()] {
                            // Decoded outside the photos' shared cache: the thumbnails keep their own,
                            // bounded.
                            const auto image = picture->decode(thumbnailSide);
                            if (!image) return QImage();
                            // Fills the box and may pass it on one side: a 320×240 picture becomes
                            // 128×96.
                            return toQImage(*image).scaled(photoThumbnailSize, Qt::KeepAspectRatioByExpanding,
                                                           Qt::SmoothTransformation);
                        },
                        [this, &photo](TaskOutcome<QImage> outcome) {
                            // A cancelled task keeps nothing, while a photo that would not decode
                            // is kept as a null image.
                            if (!outcome.cancelled)
                                photoThumbnails_.keep(photo, outcome.value.value_or(QImage()));
                        }));
}

void AppModel::hidePhotoThumbnail(PhotoItem& photo) {
    photoThumbnails_.hidden(photo.id());
}

} // namespace vexa::app
