// The export sheet's run against the library exporter on the same composition,
// in the same process: a single-ride clip of synthetic 1080p30 footage with a
// real bike computer's ride and the cycling widgets, at the default preset.
// Prints both times (target: the sheet within 5 % of the exporter), the
// progress reports the sheet receives per second (target >= 2) and the
// longest event the main thread handles while it exports (target <= 50 ms),
// beside the longest gap of a 5 ms heartbeat, which also counts the time the
// machine gives other processes. Then the six look thumbnails of a 1080p frame (target < 300 ms).
//
// Usage: bench_app_export_sheet [seconds=60]
#include "Render/Exporter.h"
#include "Render/ImageLook.h"
#include "Render/SingleComposition.h"
#include "app/Core/JobList.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Inspect/LookPreview.h"
#include "app/Window/VexaEditorApp.h"
#include "support/ActivityRide.h"
#include "support/Fixtures.h"
#include "support/ProcessTiming.h"
#include "support/RenderLoad.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace vexa;

namespace {

// Times every event the main thread handles, so the longest one shows what
// our code held it for, apart from the machine's scheduling.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;
    double longestEvent = 0; // milliseconds
    int longestKind = 0;
    bool timing = false;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!timing || depth_ > 0) return QApplication::notify(receiver, event);
        ++depth_;
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        const double took = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (took > longestEvent) {
            longestEvent = took;
            longestKind = event->type();
        }
        --depth_;
        return handled;
    }

  private:
    int depth_ = 0;
};

struct SheetRun {
    double wall = 0;
    int reports = 0;
    double longestGap = 0; // milliseconds
    double gapAt = 0;      // seconds after Export
    bool succeeded = false;
};

SheetRun exportThroughSheet(TimedApplication& application, const BuiltComposition& built,
                            const std::filesystem::path& folder, int seconds) {
    app::JobList jobs;
    app::ExportSheet sheet(
        app::ExportTarget{[] { return QStringLiteral("youtube-1080p"); }, [folder] { return folder; }, [] {}},
        jobs, QStringLiteral("bench"), QStringLiteral("Benchmark"), seconds, QStringLiteral("Sheet"),
        [&built](const ExportPreset&, std::stop_token) { return built; });
    sheet.show();
    SheetRun result;
    QElapsedTimer beat;
    QElapsedTimer clock;
    QTimer heartbeat;
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const double gap = static_cast<double>(beat.nsecsElapsed()) / 1e6;
        if (gap > result.longestGap) {
            result.longestGap = gap;
            result.gapAt = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        }
        beat.restart();
    });
    clock.start();
    beat.start();
    heartbeat.start();
    QEventLoop loop;
    // The sheet has drawn itself once; from here on the main thread only follows the export.
    QCoreApplication::processEvents();
    application.timing = true;
    sheet.start();
    app::Job* job = sheet.job();
    QObject::connect(job, &app::Job::changed, [&] { ++result.reports; });
    QObject::connect(job, &app::Job::finished, &loop, &QEventLoop::quit);
    loop.exec();
    result.succeeded = job->state() == app::Job::State::succeeded;
    application.timing = false;
    result.wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    heartbeat.stop();
    // The timer's own 5 ms is no gap of the main thread.
    result.longestGap = std::max(0.0, result.longestGap - 5);
    return result;
}

QImage cameraLikeFrame() {
    QImage frame(1920, 1080, QImage::Format_RGB32);
    uint32_t noise = 12345;
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28);
            row[x] = qRgb(std::min(255, 40 + x / 9 + grain), std::min(255, 90 + y / 8 + grain),
                          160 - y / 9 + grain);
        }
    }
    return frame;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    TimedApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    vexa::test::TemporaryFolder folder;
    const auto input = folder / "in.mp4";
    const ExportPreset preset = ExportPreset::defaultPreset();
    vexa::test::printExportInput(1, seconds, preset.videoBitrate);
    vexa::test::writeCameraMovie(input, seconds);
    const auto ride = vexa::test::activityRide({input}, 1200);
    OverlayConfig overlay;
    overlay.widgets = presetWidgets(WidgetPreset::cycling);
    const BuiltComposition built = CompositionFactory::single({.ride = ride,
                                                               .duration = static_cast<double>(seconds),
                                                               .overlay = overlay,
                                                               .renderSize = {1920, 1080},
                                                               .maxFPS = preset.maxFPS,
                                                               .safeInsets = preset.safeInsets});
    const double frames = built.duration * built.frameRate;

    const vexa::test::Timing library =
        vexa::test::timed([&] { Exporter::exportMovie(built, preset, folder / "library.mp4"); });
    SheetRun sheet;
    const vexa::test::Timing sheetTiming = vexa::test::timed(
        [&] { sheet = exportThroughSheet(application, built, folder / "exports", seconds); });
    vexa::test::printExportTiming("library exporter:", library, frames);
    vexa::test::printExportTiming("export sheet:", sheetTiming, frames);
    if (!sheet.succeeded) {
        std::printf("the sheet's export failed\n");
        return 1;
    }
    const double overhead = sheet.wall / library.wall - 1;
    const double reportsPerSecond = sheet.reports / sheet.wall;
    const bool withinTime = overhead <= 0.05;
    const bool enoughReports = reportsPerSecond >= 2;
    const bool smooth = application.longestEvent <= 50;
    std::printf("sheet vs exporter: %+.1f %% (target <= +5 %%)%s\n", 100 * overhead,
                withinTime ? "" : "  MISSED");
    std::printf("progress reports: %.1f per second (target >= 2)%s\n", reportsPerSecond,
                enoughReports ? "" : "  MISSED");
    std::printf("longest main-thread event: %.1f ms, event type %d (target <= 50 ms)%s\n",
                application.longestEvent, application.longestKind, smooth ? "" : "  MISSED");
    std::printf(
        "longest gap of a 5 ms main-thread heartbeat: %.1f ms, %.1f s after Export (machine load included)\n",
        sheet.longestGap, sheet.gapAt);

    const QImage poster = cameraLikeFrame();
    const std::vector<ImageLook> looks(ImageLook::builtIn().begin(), ImageLook::builtIn().end());
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        const auto thumbs = app::LookPreview::thumbnails(poster, looks);
        runs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (thumbs.size() != 7) {
            std::printf("look thumbnails: %d made, 7 expected\n", static_cast<int>(thumbs.size()));
            return 1;
        }
    }
    const double first = runs.front();
    std::sort(runs.begin(), runs.end());
    const bool quick = first < 300;
    std::printf("six look thumbnails of a 1080p frame: %.1f ms first, %.1f ms median (target < 300 ms)%s\n",
                first, runs[runs.size() / 2], quick ? "" : "  MISSED");
    return withinTime && enoughReports && smooth && quick ? 0 : 1;
}
