/*
 * Writes small real media files, loads them through the library and fills a model with items that
 * share them. Items are seeded straight into the model, while the project with missing photos
 * takes the model's own asynchronous open, so that helper waits for the callback and then drains
 * the remaining tasks.
 */
#include "SampleMedia.h"

#include "app/Core/AppModel.h"
#include "app/support/ModelSeed.h"
#include "app/support/TaskDrain.h"
#include "support/CameraClip.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <QTest>

namespace vexa::test {

SampleMedia writeSampleMedia(const std::filesystem::path& folder) {
    CameraClipOptions clip;
    clip.duration = 2;
    // Two seconds cut at one second make the two chapters.
    clip.chapterDuration = 1;
    clip.width = 160;
    clip.height = 90;
    SampleMedia media;
    media.ride = Ride::load(writeCameraClip(folder, clip));
    const std::filesystem::path photo = folder / "Summit.jpg";
    writePhoto(photo, PhotoFormat::jpeg, 320, 240);
    PhotoExif exif;
    exif.dateTimeOriginal = "2023:06:15 10:04:00";
    exif.latitude = 47.3;
    exif.latitudeRef = "N";
    exif.longitude = 8.5;
    exif.longitudeRef = "E";
    exif.model = "HERO Test";
    // Must come after the JPEG is written and before it is loaded, or the photo would lack its
    // time and position.
    writeExif(photo, exif);
    media.photo = Photo::load(photo);
    return media;
}

const SampleMedia& sampleMedia() {
    // Declared before the media, so it is made first and removed last.
    static TemporaryFolder folder;
    static const SampleMedia media = writeSampleMedia(folder.path());
    return media;
}

void addSampleItems(app::AppModel& model, const SampleMedia& media, int rides, int photos) {
    // The setter takes a whole list, so new items are appended to those already there.
    QList<app::RideItem*> rideItems = model.rides();
    for (int i = 0; i < rides; ++i)
        rideItems.append(new app::RideItem(media.ride, &model));
    vexa::app::test::ModelSeed::setRides(model, rideItems);
    QList<app::PhotoItem*> photoItems = model.photos();
    for (int i = 0; i < photos; ++i)
        photoItems.append(new app::PhotoItem(media.photo, &model));
    vexa::app::test::ModelSeed::setPhotos(model, photoItems);
}

bool openMissingPhotos(app::AppModel& model, std::size_t count) {
    ProjectDocument document;
    // Each photo keeps its default fields but for a path of its own: photo0.jpg, photo1.jpg and so
    // on.
    document.photos.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        document.photos[i].path = "/missing/photo" + std::to_string(i) + ".jpg";
    bool opened = false;
    model.open(document, std::nullopt, [&opened] { opened = true; });
    if (!QTest::qWaitFor([&] { return opened; }, 10000)) return false;
    // The missing files are told by loads the open started: let them end, so
    // only what the caller does next is told.
    app::test::drainTasks();
    model.setErrorMessage(std::nullopt);
    return true;
}

} // namespace vexa::test
