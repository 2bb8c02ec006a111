// The engine workspace on the synthesised hour of engine_reading: from
// "Analyze" to the reading on the ride with its file written (target under
// 15 s) beside the library's own figure for the same work, how often the
// sidebar row moves (at least once a second), how soon Stop ends the work
// (target 0.2 s), a slider change in the Engine tab until the new reading is
// on the ride (target 700 ms after the 0.15 s wait), a bike within the cached
// range (nothing decoded), painting the gear chart of the hour (target 16 ms),
// and the longest stall of the main thread during the reading, the re-tune,
// saving the reading and opening a project of ten readings (target 50 ms),
// measured as the longest gap between ticks of a 5 ms timer.
#include "Engine/EngineTracking.h"
#include "RideData/RideEngine.h"
#include "app/Core/AppModel.h"
#include "app/Core/Task.h"
#include "app/Engine/EnginePanel.h"
#include "app/Engine/GearChart.h"
#include "app/Window/VexaEditorApp.h"
#include "app/support/ModelSeed.h"
#include "bench/support/EngineHour.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// The longest gap between ticks of a 5 ms timer while it runs.
class StallWatch {
  public:
    StallWatch() {
        ticker_.setInterval(5);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start() {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        ticker_.start();
    }
    double stopMs() {
        ticker_.stop();
        return double(longest_) / 1e6;
    }

  private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The hour as a ride of the project: its chapters with their sound, and its GPS.
std::shared_ptr<const Ride> rideOf(const bench::EngineHour& hour, const std::string& name,
                                   const std::vector<std::filesystem::path>& files) {
    Ride::Fields fields;
    fields.name = name;
    for (size_t i = 0; i < files.size(); ++i) {
        Ride::Chapter chapter;
        chapter.url = files[i];
        chapter.start = hour.chapters[i].start;
        chapter.duration = hour.chapters[i].duration;
        media::AssetTrack audio;
        audio.mediaType = media::MediaType::audio;
        audio.sampleRate = bench::EngineHour::rate;
        chapter.audioTrack = audio;
        fields.chapters.push_back(chapter);
    }
    fields.telemetry.gps = hour.truth.gps;
    return std::make_shared<const Ride>(std::move(fields));
}

bool waitFor(const std::function<bool()>& done, int seconds = 300) {
    return QTest::qWaitFor(done, seconds * 1000);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    std::printf("engine workspace benchmark (%ld cores)\n", sysconf(_SC_NPROCESSORS_ONLN));
    vexa::test::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "media");
    QElapsedTimer making;
    making.start();
    const auto hour = bench::EngineHour::write(folder / "media");
    std::vector<std::filesystem::path> files;
    for (const auto& chapter : hour.chapters)
        files.push_back(chapter.file);
    const auto ride = rideOf(hour, "Hour", files);
    std::printf("made the hour (%zu chapters of 48 kHz AAC) in %.1f s\n", files.size(),
                msSince(making) / 1000);

    // The library alone: evidence and tracking.
    QElapsedTimer library;
    library.start();
    const auto evidence = RideEngine::readEvidence(*ride, hour.bike, true);
    (void)EngineTracking::track(*evidence, hour.bike, EngineTuning());
    const double libraryMs = msSince(library);

    AppModel model;
    model.setProjectURL(QString::fromStdString((folder / "Trip" / "Trip.json").string()));
    auto* item = new RideItem(ride, &model);
    vexa::app::test::ModelSeed::setRides(model, {item});
    const QString file = *model.engineFile(*item);

    // From Analyze to the reading on the ride and its file on disk.
    StallWatch stalls;
    QElapsedTimer reading;
    std::vector<double> rowMoves;
    QObject::connect(&model, &AppModel::engineJobsChanged, [&] {
        if (!model.engineJobs().empty()) rowMoves.push_back(msSince(reading));
    });
    stalls.start();
    reading.start();
    model.analyzeEngine({item->id()}, hour.bike);
    if (!waitFor([&] { return item->engine() && QFile::exists(file); })) {
        std::printf("the reading did not arrive\n");
        return 1;
    }
    const double readingMs = msSince(reading);
    const double readingStall = stalls.stopMs();
    double longestStill = 0;
    for (size_t i = 1; i < rowMoves.size(); ++i)
        longestStill = std::max(longestStill, rowMoves[i] - rowMoves[i - 1]);
    std::printf("Analyze to the reading on the ride, file written: %.2f s  [target < 15 s]\n",
                readingMs / 1000);
    std::printf("  the library alone (evidence and tracking), same hour: %.2f s\n", libraryMs / 1000);
    std::printf("  sidebar row moved %zu times, longest still %.0f ms  [target <= 1000 ms]\n",
                rowMoves.size(), longestStill);
    std::printf("  main thread: longest stall %.1f ms  [target <= 50 ms]\n", readingStall);
    if (model.errorMessage()) std::printf("  message: %s\n", model.errorMessage()->toStdString().c_str());

    // Stop in the middle of a reading.
    model.analyzeEngine({item->id()}, hour.bike);
    waitFor([&] { return !model.engineJobs().empty() && model.engineJobs().front().progress >= 0.3; });
    QElapsedTimer stopping;
    stopping.start();
    model.stopEngine();
    waitForTasks();
    std::printf("Stop at %.0f %%: the work ended in %.0f ms  [target <= 200 ms]\n",
                model.engineJobs().empty() ? 30.0 : -1.0, msSince(stopping));
    QCoreApplication::sendPostedEvents();

    // A slider change in the Engine tab, re-tuned from the cached evidence.
    EnginePanel panel(model, *item, [] { return 600.0; });
    panel.resize(320, 1200);
    panel.show();
    if (!waitFor([&] { return panel.isReady(); })) {
        std::printf("the Engine tab did not get ready\n");
        return 1;
    }
    auto* smoothing = panel.findChild<QSlider*>(QStringLiteral("smoothing"));
    const auto before = item->engine();
    stalls.start();
    QElapsedTimer retune;
    retune.start();
    smoothing->setValue(smoothing->value() + 200);
    if (!waitFor([&] { return item->engine() != before; })) {
        std::printf("the re-tune did not arrive\n");
        return 1;
    }
    const double retuneMs = msSince(retune);
    std::printf("slider change to the new reading on the ride: %.0f ms, %.0f ms after the 150 ms wait  "
                "[target < 700 ms]\n",
                retuneMs, retuneMs - 150);
    std::printf("  main thread: longest stall %.1f ms  [target <= 50 ms]\n", stalls.stopMs());

    EngineProfile narrower = hour.bike;
    narrower.idleRPM += 200;
    narrower.maxRPM -= 500;
    bool decoded = false;
    const auto watch = QObject::connect(&model, &AppModel::evidenceLoadingChanged,
                                        [&] { decoded = decoded || model.evidenceLoading(); });
    bool answered = false;
    model.evidence(*item, narrower,
                   [&](std::shared_ptr<const EngineEvidence> cached) { answered = cached != nullptr; });
    QObject::disconnect(watch);
    std::printf("a bike within the cached range: %s\n",
                answered && !decoded ? "evidence from the cache, nothing decoded" : "decoded again");

    // The gear chart of the hour.
    const auto chart = GearChart::geometry(*item->engine(), {}, UnitSystem::metric, QSizeF(300, 150));
    GearChart view;
    view.resize(300, 150);
    view.show(*item->engine(), {}, UnitSystem::metric);
    QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> paints;
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer paint;
        paint.start();
        view.render(&canvas);
        paints.push_back(msSince(paint));
    }
    std::sort(paints.begin(), paints.end());
    std::printf(
        "gear chart of the hour (%zu dots, %zu lines): median %.2f ms, slowest %.2f ms  [target < 16 ms]\n",
        chart ? chart->dots.size() : size_t{0}, chart ? chart->lines.size() : size_t{0},
        paints[paints.size() / 2], paints.back());

    // Saving the reading.
    stalls.start();
    QElapsedTimer saving;
    saving.start();
    model.saveEngine(*item);
    waitForTasks();
    QCoreApplication::sendPostedEvents();
    std::printf("saving the reading: %.0f ms; main thread: longest stall %.1f ms  [target <= 50 ms]\n",
                msSince(saving), stalls.stopMs());

    // Opening a project of ten rides, each with its reading.
    ProjectDocument document;
    const auto projectFolder = folder / "Ten";
    std::filesystem::create_directories(projectFolder / "analysis");
    for (int number = 1; number <= 10; ++number) {
        ProjectDocument::RideEntry entry;
        std::vector<std::filesystem::path> copies;
        for (size_t chapter = 0; chapter < files.size(); ++chapter) {
            char name[32];
            std::snprintf(name, sizeof name, "GX%02zu%04d.MP4", chapter + 1, number);
            std::filesystem::create_hard_link(files[chapter], projectFolder / name);
            copies.push_back(projectFolder / name);
            entry.paths.push_back(copies.back().string());
        }
        EngineAnalysis copy = *item->engine();
        copy.clip = RideEngine::clip(*rideOf(hour, "copy", copies));
        copy.write(projectFolder / "analysis" / (copies.front().stem().string() + ".engine.json"));
        document.rides.push_back(entry);
    }
    AppModel opened;
    bool open = false;
    stalls.start();
    QElapsedTimer opening;
    opening.start();
    opened.open(document, QString::fromStdString((projectFolder / "Ten.json").string()),
                [&] { open = true; });
    waitFor([&] {
        return open && std::all_of(opened.rides().begin(), opened.rides().end(),
                                   [](const RideItem* ride) { return ride->engine() != nullptr; });
    });
    const double openMs = msSince(opening);
    const auto read = std::count_if(opened.rides().begin(), opened.rides().end(),
                                    [](const RideItem* ride) { return ride->engine() != nullptr; });
    std::printf(
        "opening ten rides with their readings: %lld of %lld read back in %.0f ms; main thread: longest "
        "stall %.1f ms  [target <= 50 ms]\n",
        static_cast<long long>(read), static_cast<long long>(opened.rides().size()), openMs, stalls.stopMs());
    return 0;
}
