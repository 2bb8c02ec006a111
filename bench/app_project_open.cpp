// Opening a synthesised project of 20 one-hour rides (3 chapters each), each
// linked to a bike computer's activity, 200 photos and 3 activity files: time
// until every ride is listed (target under 2 s) and the longest stall of the
// main thread while it opens, measured as the longest gap between ticks of a
// 10 ms timer (target at most 50 ms). Then deriving a ride's extras (target
// under 5 ms a one-hour ride), a switch of units with its longest stall
// (target at most 50 ms), building and encoding the project document (target
// under 10 ms) and the edited-state signature (target under 10 ms).
#include "app/Core/AppModel.h"
#include "app/Window/VexaEditorApp.h"
#include "bench/support/SmallCameraClip.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace vexa;
using namespace vexa::app;

namespace {

constexpr int rideCount = 20;
constexpr int photoCount = 200;
constexpr int activityCount = 3;

// One hour in three 20-minute chapters, at one frame a second so the files
// stay small; the telemetry is a full hour of GPS and motion.
std::vector<std::filesystem::path> writeHour(const std::filesystem::path& folder) {
    vexa::test::CameraClipOptions options = vexa::bench::smallCameraClip(3600);
    options.chapterDuration = 1200;
    return vexa::test::writeCameraClip(folder, options);
}

// The project's document: the first hour copied under 20 recording numbers.
ProjectDocument writeProject(const vexa::test::TemporaryFolder& folder) {
    ProjectDocument document;
    std::filesystem::create_directories(folder / "source");
    const auto hour = writeHour(folder / "source");
    for (int ride = 0; ride < rideCount; ++ride) {
        ProjectDocument::RideEntry entry;
        for (size_t chapter = 0; chapter < hour.size(); ++chapter) {
            char name[32];
            std::snprintf(name, sizeof name, "GX%02zu%04d.MP4", chapter + 1, ride + 1);
            std::filesystem::copy_file(hour[chapter], folder / name);
            entry.paths.push_back((folder / name).string());
        }
        // The activity (3.5 h) covers the whole hour from a minute per ride in.
        entry.activity = ride % activityCount;
        entry.alignment = ActivityAlignment();
        entry.alignment->offset = 60.0 * ride;
        entry.alignment->method = ActivityAlignment::Method::manual;
        entry.clipStart = 60.0 * ride;
        entry.clipEnd = 60.0 * ride + 90;
        document.rides.push_back(entry);
        document.timeline.push_back(
            ProjectDocument::ClipEntry::rideClip(ride, 60.0 * ride, 60.0 * ride + 90));
    }
    for (int photo = 0; photo < photoCount; ++photo) {
        const auto file = folder / ("photo" + std::to_string(photo) + ".jpg");
        vexa::test::writePhoto(file, vexa::test::PhotoFormat::jpeg, 64, 48);
        document.photos.push_back({file.string(), std::nullopt, 4.0, true, std::nullopt, std::nullopt});
    }
    for (int activity = 0; activity < activityCount; ++activity) {
        const auto file = folder / ("activity" + std::to_string(activity) + ".fit");
        std::filesystem::copy_file(vexa::test::fixture("fit/garmin-edge-500-activity.fit"), file);
        document.activities.push_back({file.string(), std::nullopt, std::nullopt});
    }
    return document;
}

// The longest gap between ticks of a 10 ms timer on the main thread.
class MainThreadGaps {
  public:
    MainThreadGaps() {
        ticker_.setInterval(10);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start() {
        longest_ = last_ = 0;
        clock_.start();
        ticker_.start();
    }
    qint64 elapsed() const { return clock_.nsecsElapsed(); }
    // Milliseconds.
    double stop() {
        ticker_.stop();
        return static_cast<double>(longest_) / 1e6;
    }

  private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

template <class Work> double averageMilliseconds(int runs, Work work) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / runs;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    std::printf("project open benchmark (%ld cores)\n", sysconf(_SC_NPROCESSORS_ONLN));
    vexa::test::TemporaryFolder folder;
    QElapsedTimer making;
    making.start();
    const ProjectDocument document = writeProject(folder);
    std::printf("project written in %.1f s: %d one-hour rides of 3 chapters, %d photos, %d activities\n",
                static_cast<double>(making.elapsed()) / 1000, rideCount, photoCount, activityCount);

    AppModel model;
    MainThreadGaps gaps;
    qint64 listed = -1;
    QObject::connect(&model, &AppModel::ridesChanged, [&] {
        if (listed < 0 && model.rides().size() == rideCount) listed = gaps.elapsed();
    });
    bool opened = false;
    gaps.start();
    model.open(document, std::nullopt, [&opened] { opened = true; });
    if (!QTest::qWaitFor([&] { return opened; }, 600000)) {
        std::printf("open did not finish\n");
        return 1;
    }
    const qint64 finished = gaps.elapsed();
    // Thumbnails still arriving after the open count towards the stalls too.
    QTest::qWait(1000);
    const double openGap = gaps.stop();
    std::printf("open: every ride listed in %.0f ms (target under 2000 ms), open finished in %.0f ms\n",
                static_cast<double>(listed) / 1e6, static_cast<double>(finished) / 1e6);
    std::printf("open: %lld rides, %lld photos, %lld activities, message: %s\n",
                static_cast<long long>(model.rides().size()), static_cast<long long>(model.photos().size()),
                static_cast<long long>(model.activities().size()),
                model.errorMessage() ? model.errorMessage()->toStdString().c_str() : "none");
    if (!model.rides().isEmpty()) {
        const Ride& ride = *model.rides().front()->ride();
        std::printf("open: a ride lasts %.0f s with %zu samples of 10 Hz GPS\n", ride.duration(),
                    ride.series() ? ride.series()->count() : size_t{0});
    }
    const auto linked = std::count_if(model.rides().begin(), model.rides().end(),
                                      [](const RideItem* ride) { return ride->link().has_value(); });
    std::printf("open: %lld rides linked to an activity\n", static_cast<long long>(linked));
    std::printf("main thread: longest gap between 10 ms ticks %.1f ms (target at most 50 ms)\n", openGap);

    if (!model.rides().isEmpty()) {
        const RideItem& item = *model.rides().front();
        const RideExtras extras = item.ride()->extras();
        const double deriveMs = averageMilliseconds(20, [&] { (void)item.cameraRide()->with(extras); });
        std::printf("deriving a one-hour ride's extras: %.2f ms (target under 5 ms)\n", deriveMs);
    }
    OverlayConfig overlay = model.overlay();
    overlay.units = overlay.units == UnitSystem::metric ? UnitSystem::imperial : UnitSystem::metric;
    gaps.start();
    QTest::qWait(100);
    QElapsedTimer switching;
    switching.start();
    model.setOverlay(overlay);
    const double switchMs = static_cast<double>(switching.nsecsElapsed()) / 1e6;
    QTest::qWait(500);
    std::printf("switch of units over %lld linked rides: %.1f ms, longest gap between 10 ms ticks %.1f ms "
                "(target at most 50 ms)\n",
                static_cast<long long>(linked), switchMs, gaps.stop());

    const double documentMs = averageMilliseconds(50, [&] { (void)model.makeDocument(false).encoded(); });
    std::printf("makeDocument and encoding: %.2f ms (target under 10 ms)\n", documentMs);
    const double signatureMs = averageMilliseconds(50, [&] { (void)model.isEdited(); });
    std::printf("edited-state signature: %.2f ms (target under 10 ms)\n", signatureMs);
    return 0;
}
