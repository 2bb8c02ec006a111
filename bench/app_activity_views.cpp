// Activity views: one Align Data drag step (score and both charts at 700
// points over a six-hour activity, target < 8 ms), the speed chart of 2,399
// points at 1280 × 110 drawn whole and with only its playhead moved, beside a
// bare drawPolyline of the same points (targets < 4 ms), a search of a
// one-hour ride in a six-hour activity and its clock line-up on one core
// (targets < 0.5 s and < 0.2 s), lining up 20 one-hour rides with three
// six-hour activities through the model (target < 5 s) with the main thread's
// longest wait, and writing every stream of a one-hour ride as CSV (target < 3 s).

#include "RideData/ActivityAligner.h"
#include "app/Activity/AlignState.h"
#include "app/Activity/DetailChart.h"
#include "app/Activity/OverviewChart.h"
#include "app/Core/AppModel.h"
#include "app/Core/Task.h"
#include "app/Inspect/SensorExport.h"
#include "app/Preview/SpeedChartView.h"
#include "app/Window/VexaEditorApp.h"
#include "app/support/ModelSeed.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace vexa;
using namespace vexa::app;
using Seconds = std::chrono::duration<double>;

namespace {

const Date noon{Seconds(1.78e9)};

double speedAt(double t) {
    return 8.5 + 2.5 * std::sin(t / 7.0) + 1.0 * std::sin(t / 3.1 + 1) + 0.6 * std::sin(t / 23.0);
}

double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

template <class Work> double median(int runs, Work work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(msSince(clock));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::shared_ptr<const Activity> sixHours(Date start) {
    std::vector<Activity::Sample> samples;
    const double from = (start - noon).count();
    for (double t = 0; t <= 6 * 3600; t += 1) {
        Activity::Sample sample(start + Seconds(t));
        sample.setValue(ActivityMetric::speed, speedAt(from + t));
        sample.setValue(ActivityMetric::altitude, 300 + 50 * std::sin(t / 900));
        sample.lat = 46 + t * 1e-5;
        sample.lon = 14;
        samples.push_back(sample);
    }
    return std::make_shared<const Activity>(*Activity::build("six hours", std::move(samples), {}));
}

std::shared_ptr<const Ride> oneHour(Date gpsStart, const std::string& name) {
    Ride::Fields fields;
    fields.name = name;
    Ride::Chapter chapter;
    chapter.url = "/nowhere/" + name + ".MP4";
    chapter.duration = 3600;
    fields.chapters = {chapter};
    fields.telemetry.deviceName = "HERO11 Black";
    fields.telemetry.source = Telemetry::Source::gopro;
    fields.telemetry.utcAtZero = gpsStart;
    const double from = (gpsStart - noon).count();
    for (int i = 0; i <= 36000; ++i) {
        const double t = i / 10.0;
        fields.telemetry.gps.push_back({t, 46 + t * 1e-5, 14, 300, speedAt(from + t), 3, 1.0});
    }
    return std::make_shared<const Ride>(fields);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    const unsigned cores = std::thread::hardware_concurrency();
    const auto activity = sixHours(noon);
    const auto ride = oneHour(noon + Seconds(7777), "one hour");

    // One drag step: the score at the new offset and both charts drawn at 700 points.
    const auto signal = ActivityAligner::signal(*ride, 0);
    AlignState state;
    state.signal = signal;
    state.kind = ActivityAligner::MatchKind::speed;
    state.reference = ActivityAligner::reference(*activity, *state.kind);
    OverviewChart overview;
    overview.resize(700, 54);
    DetailChart detail;
    detail.resize(700, 140);
    QImage canvas(700, 200, QImage::Format_ARGB32_Premultiplied);
    // The drag starts where the ride sits and moves it 1.7 points a step, so both lines are drawn.
    state.set(7777);
    double translation = 0;
    const double step = median(51, [&] {
        state.dragDetail(translation += 1.7, 700, 3600);
        const auto score = state.score();
        overview.set(activity, {{state.offset, 3600, true}});
        detail.set({state.cameraSeries(), state.reference, state.kind, state.offset, 3600});
        canvas.fill(Qt::black);
        overview.render(&canvas);
        detail.render(&canvas, QPoint(0, 60));
        (void)score;
    });
    if (!state.score()) {
        std::fprintf(stderr, "activity_views: the drag left the activity\n");
        return 1;
    }
    std::printf("activity_views: Align drag step at 700 pt, 6 h activity: median %.2f ms (target < 8 ms)\n",
                step);

    // The speed chart of the most points a ride gives, beside the bare polyline.
    SpeedChartView chart;
    chart.resize(1280, 110);
    std::vector<SpeedSample> samples;
    for (int64_t i = 0; i < 2399; ++i)
        samples.push_back({i, i * 1.5, speedAt(i * 1.5), 1});
    SpeedChartView::Inputs inputs{samples,     3600, UnitSystem::metric, QColor(255, 149, 0),
                                  {600, 1800}, 1200, {300, 900}};
    QImage chartImage(1280, 110, QImage::Format_ARGB32_Premultiplied);
    // Every redraw of the whole chart: a new accent is a new curve to draw.
    int redraw = 0;
    const double chartMs = median(31, [&] {
        inputs.accent = QColor(255, 149, redraw++ % 2);
        chart.set(inputs);
        chart.render(&chartImage);
    });
    // What playback repaints: the playhead over the curve already drawn.
    const double playheadMs = median(31, [&] {
        inputs.playhead = *inputs.playhead + 1;
        chart.set(inputs);
        chart.render(&chartImage);
    });
    std::vector<QPointF> points;
    for (const SpeedSample& sample : samples)
        points.emplace_back(sample.time / 3600 * 1280, 110 - sample.speed * 5);
    const double bareMs = median(31, [&] {
        chartImage.fill(Qt::black);
        QPainter painter(&chartImage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 149, 0), 1.2));
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    });
    std::printf("activity_views: speed chart, 2399 points at 1280x110: median %.2f ms (target < 4 ms), "
                "playhead moved %.2f ms (target < 4 ms); bare drawPolyline %.2f ms\n",
                chartMs, playheadMs, bareMs);

    // Search Whole Activity and Auto-Align on this thread alone.
    const double searchMs = median(5, [&] { (void)ActivityAligner::search(signal, *activity); });
    const double alignMs = median(5, [&] { (void)ActivityAligner::align(signal, *activity); });
    std::printf(
        "activity_views: 1 h ride in 6 h activity, one core: search %.0f ms (target < 500 ms), align %.0f "
        "ms (target < 200 ms)\n",
        searchMs, alignMs);

    // Twenty one-hour rides against three six-hour activities through the model.
    AppModel model;
    QList<ActivityItem*> activities;
    for (int a = 0; a < 3; ++a)
        activities << new ActivityItem("/nowhere/a" + std::to_string(a) + ".fit",
                                       sixHours(noon + Seconds(a * 8 * 3600.0)), 0, &model);
    vexa::app::test::ModelSeed::setActivities(model, activities);
    QList<RideItem*> rides;
    for (int r = 0; r < 20; ++r)
        rides << new RideItem(oneHour(noon + Seconds(r * 3600.0 + 120), "ride " + std::to_string(r)), &model);
    vexa::app::test::ModelSeed::setRides(model, rides);
    double longestWait = 0;
    QElapsedTimer tick;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longestWait = std::max(longestWait, msSince(tick));
        tick.restart();
    });
    bool finished = false;
    QElapsedTimer lineUp;
    lineUp.start();
    tick.start();
    watch.start(2);
    model.autoLink(rides, std::nullopt, [&] { finished = true; });
    while (!finished)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double lineUpMs = msSince(lineUp);
    watch.stop();
    int linked = 0;
    for (const RideItem* item : rides)
        linked += item->link() ? 1 : 0;
    std::printf(
        "activity_views: 20 one-hour rides with three 6 h activities: %.0f ms, %d linked (target < 5 s); "
        "main thread's longest wait %.1f ms\n",
        lineUpMs, linked, longestWait);

    // Every stream of a one-hour ride as CSV: accelerometer and gyroscope at 200/s, GPS at 10/s.
    std::vector<SensorStream> streams;
    for (const auto& [key, rate] :
         {std::pair{"ACCL", 200.0}, {"GYRO", 200.0}, {"GPS5", 10.0}, {"TMPC", 1.0}}) {
        SensorStream stream;
        stream.key = key;
        stream.columns = {"x", "y", "z"};
        for (int i = 0; i < static_cast<int>(3600 * rate); ++i) {
            const double values[] = {std::sin(i * 0.01), std::cos(i * 0.01), i * 0.001};
            stream.append(i / rate, values);
        }
        streams.push_back(std::move(stream));
    }
    QTemporaryDir folder;
    std::vector<SensorExport::File> files;
    const QStringList names = SensorExport::fileNames(QStringLiteral("one hour"), streams);
    for (size_t i = 0; i < streams.size(); ++i)
        files.push_back({folder.filePath(names[static_cast<qsizetype>(i)]), streams[i]});
    QElapsedTimer writing;
    writing.start();
    SensorExport::write(files);
    std::printf("activity_views: every stream of a 1 h ride as CSV: %.0f ms (target < 3 s)\n",
                msSince(writing));
    std::printf("activity_views: %u cores\n", cores);
    return 0;
}
