/*
 * Writes a small set of media files into a folder and keeps their paths as Qt strings, and turns
 * commands that end in a callback into calls a test can wait on. `openToEnd` is `runToEnd` applied
 * to `AppModel::open`.
 */
#include "CoreTestMedia.h"

#include "support/CameraClip.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"
#include "support/TestSongs.h"

#include <QTest>

namespace vexa::app::test {

namespace {

QStringList texts(const std::vector<std::filesystem::path>& files) {
    QStringList list;
    for (const auto& file : files)
        list << QString::fromStdString(file.string());
    return list;
}

} // namespace

// All files are written during construction. `copy_file` throws if its target exists, so every
// `ProjectMedia` needs a folder without an `Activity.fit`.
ProjectMedia::ProjectMedia(const std::filesystem::path& folder) : folder(folder) {
    vexa::test::CameraClipOptions first;
    first.duration = 4;
    // Four seconds in chapters of two give this recording its two files.
    first.chapterDuration = 2;
    first.recordingNumber = 1;
    firstRide = texts(vexa::test::writeCameraClip(folder, first));
    vexa::test::CameraClipOptions second;
    second.duration = 3;
    second.recordingNumber = 2;
    second.speed = 14;
    secondRide = texts(vexa::test::writeCameraClip(folder, second));

    vexa::test::PhotoExif exif;
    exif.model = "Tiny Camera";
    exif.dateTimeOriginal = "2024:05:01 10:00:00";
    vexa::test::writePhoto(folder / "a.jpg", vexa::test::PhotoFormat::jpeg, 64, 48);
    vexa::test::writeExif(folder / "a.jpg", exif);
    vexa::test::writePhoto(folder / "b.png", vexa::test::PhotoFormat::png, 40, 30);
    photoA = QString::fromStdString((folder / "a.jpg").string());
    photoB = QString::fromStdString((folder / "b.png").string());

    vexa::test::ClickTrack click;
    click.seconds = 8;
    click.bpm = 120;
    vexa::test::writeSound(folder / "Sunrise.wav", vexa::test::clickTrack(click));
    song = QString::fromStdString((folder / "Sunrise.wav").string());

    std::filesystem::copy_file(vexa::test::fixture("fit/Activity.fit"), folder / "Activity.fit");
    activity = QString::fromStdString((folder / "Activity.fit").string());
}

QStringList ProjectMedia::all() const {
    return firstRide + secondRide + QStringList{photoA, photoB, song, activity};
}

// `qWaitFor` keeps handling events, so a callback delivered through the event loop can arrive. A
// callback made at once also counts. The result is false on timeout, and true says only that the
// command ended, not that it succeeded.
bool runToEnd(const std::function<void(AppModel::Done)>& command, int timeoutMs) {
    bool finished = false;
    command([&finished] { finished = true; });
    return QTest::qWaitFor([&finished] { return finished; }, timeoutMs);
}

bool openToEnd(AppModel& model, const ProjectDocument& document, std::optional<QString> url) {
    return runToEnd([&](AppModel::Done done) { model.open(document, url, std::move(done)); });
}

} // namespace vexa::app::test
