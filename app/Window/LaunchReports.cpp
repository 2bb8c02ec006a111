// Launch steps at the end of the sequence: reports on standard output, the
// Publish workspace, the window snapshot and quitting.
#include "Activity/ActivityMetric.h"
#include "Widgets/WidgetKind.h"
#include "app/Compare/CompareView.h"
#include "app/Compare/StatusLine.h"
#include "app/Core/AppModel.h"
#include "app/Edit/ClipAutoAdjust.h"
#include "app/Timeline/TimelineView.h"
#include "app/Window/ContentView.h"
#include "app/Window/DevSnapshot.h"
#include "app/Window/LaunchTask.h"
#include "app/Window/MainThreadWatch.h"
#include "app/Window/ReportLine.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace vexa::app {

namespace {

// Passes are used up one per sleep. When they run out the report is printed anyway, with zeros, so
// a scripted run goes on instead of hanging.
constexpr int compareReportPasses = 40;
constexpr int timelineReportPasses = 40;

QStringList sortedByCode(std::vector<std::string> names) {
    // Compares bytes, not letters of a locale, so the order in the reports does not depend on the
    // machine's language: "Z" comes before "a".
    std::sort(names.begin(), names.end());
    QStringList sorted;
    for (const std::string& name : names)
        sorted.append(QString::fromStdString(name));
    return sorted;
}

QString rideDataLine(const RideItem& item) {
    const Ride& ride = *item.ride();
    const RideExtras& extras = ride.extras();
    std::vector<std::string> motion;
    for (const auto& [kind, lane] : extras.motion)
        motion.emplace_back(rawValue(kind));
    // Metrics keep the order the activity gives them, unlike the motion names, which are sorted.
    // Without an activity the list is empty and the name reads "none", while the offset is printed
    // either way.
    QStringList metrics;
    if (extras.activity)
        for (ActivityMetric metric : extras.activity->metrics())
            metrics.append(QString::fromUtf8(rawValue(metric)));
    return QStringLiteral("RIDE %1 activity=%2 offset=%3 motion=%4 metrics=%5")
        .arg(QString::fromStdString(ride.name()),
             extras.activity ? QString::fromStdString(extras.activity->name) : QStringLiteral("none"),
             oneDecimal(extras.activityOffset), listForm(sortedByCode(std::move(motion))), listForm(metrics));
}

QString widgetsLine(const OverlayConfig& overlay) {
    std::vector<std::string> widgets;
    for (WidgetKind kind : overlay.widgets)
        widgets.emplace_back(rawValue(kind));
    // A missing ftp is printed as 0, so the line cannot tell it from a stored 0.
    return QStringLiteral("WIDGETS %1 ftp=%2")
        .arg(listForm(sortedByCode(std::move(widgets))), shortestForm(overlay.ftp.value_or(0)));
}

} // namespace

void LaunchTask::testAutoStep(Next next) {
    if (!options_.flag(QStringLiteral("--test-auto"))) return next();
    RideItem* ride = model().selectedRide();
    if (!ride) return next();
    // The ride may be deleted before the callback runs. The pointer is then null, the report is
    // skipped and `next` still runs.
    QPointer<RideItem> item(ride);
    autoAdjustClip(*ride, this, [this, item, next = std::move(next)](std::optional<ImageAdjustments> adjust) {
        if (item) {
            // Without a result the ride keeps its adjustments, and the line below reports those.
            if (adjust) item->setAdjust(*adjust);
            printReport(QStringLiteral("AUTO %1: %2 | plays with: %3")
                            .arg(QString::fromStdString(item->ride()->name()),
                                 QString::fromStdString(item->adjust().summary()),
                                 QString::fromStdString(item->adjust().combined(model().look()).summary())));
        }
        next();
    });
}

void LaunchTask::dumpRidesStep(Next next) {
    if (!options_.flag(QStringLiteral("--dump-rides"))) return next();
    // A fixed wait, not tied to any signal: a ride still being derived after it is reported as it
    // stands at that moment.
    sleep(6, [this, next = std::move(next)] {
        for (const RideItem* ride : model().rides())
            printReport(rideDataLine(*ride));
        printReport(widgetsLine(model().overlay()));
        next();
    });
}

void LaunchTask::compareReportStep(Next next) {
    if (!options_.flag(QStringLiteral("--report-compare"))) return next();
    waitForComparison(compareReportPasses, std::move(next));
}

// Waits for the Compare workspace's first composition (at most 40 × 0.25 s),
// then reports how the rides lined up: "COMPARE lanes=2 duration=11.0 status=…".
void LaunchTask::waitForComparison(int passesLeft, Next next) {
    // Looked up again on each pass, because the workspace may not be showing yet or may have been
    // exchanged. The cast gives null for any other workspace.
    auto* view = qobject_cast<CompareView*>(window_.currentWorkspace());
    const bool built = view && view->session().built();
    if (!built && passesLeft > 0)
        return sleep(0.25,
                     [this, passesLeft, next = std::move(next)] { waitForComparison(passesLeft - 1, next); });
    // Null when the passes ran out, which gives lanes and duration as 0. The status text is still
    // reported as long as the view exists.
    const auto* composition = built ? view->session().built().get() : nullptr;
    printReport(QStringLiteral("COMPARE lanes=%1 duration=%2 status=%3")
                    .arg(composition ? composition->lanes.size() : 0)
                    .arg(oneDecimal(composition ? composition->duration : 0),
                         reportSafe(view ? view->statusLine()->text() : QString())));
    next();
}

void LaunchTask::publishStep(Next next) {
    if (options_.flag(QStringLiteral("--publish"))) model().setMode(WorkspaceMode::publish);
    next();
}

void LaunchTask::timelineReportStep(Next next) {
    // Tested here, once; the waiting method calls itself and does not look at the option again.
    if (!options_.flag(QStringLiteral("--report-timeline"))) return next();
    waitForTimeline(timelineReportPasses, std::move(next));
}

// Waits for the Timeline workspace (at most 40 × 0.25 s) and for its launch
// options to be carried out (a selected clip's seek lands 2 s after showing,
// with the first build at the latest), then reports the selected clip's number
// from 1, the playhead and the widget mode: "TIMELINE selected=2 playhead=1.7 widgets=true".
void LaunchTask::waitForTimeline(int passesLeft, Next next) {
    auto* view = qobject_cast<TimelineView*>(window_.currentWorkspace());
    // Polling covers the wait for the view to appear. Once it is there, the wait below relies on
    // its signal and is not counted in passes.
    if (!view && passesLeft > 0)
        return sleep(0.25,
                     [this, passesLeft, next = std::move(next)] { waitForTimeline(passesLeft - 1, next); });
    if (view && !view->isLaunchSettled()) {
        // Comes back with 0 passes, so if the workspace has been exchanged meanwhile the report is
        // printed at once instead of polling anew.
        connect(
            view, &TimelineView::launchSettled, this,
            [this, next = std::move(next)] { waitForTimeline(0, next); }, Qt::SingleShotConnection);
        return;
    }
    const auto& clips = model().timeline();
    // Finds the end when no clip is selected or the selected one is not on the timeline, and that
    // is reported as 0. The second clip has index 1 and is reported as 2.
    const auto selected = std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& clip) {
        return clip.id == model().selectedClipID();
    });
    printReport(QStringLiteral("TIMELINE selected=%1 playhead=%2 widgets=%3")
                    .arg(selected == clips.end() ? 0 : int(selected - clips.begin()) + 1)
                    .arg(oneDecimal(view ? view->playhead() : 0),
                         view && view->isMovingWidgets() ? QStringLiteral("true") : QStringLiteral("false")));
    next();
}

void LaunchTask::snapshotStep(Next next) {
    const auto path = options_.value(QStringLiteral("--snapshot"));
    // "--quit" is read further down, inside the snapshot's own callback, so without "--snapshot"
    // this step does not end the run.
    if (!path) return next();
    sleep(options_.snapshotDelay(), [this, path = *path, next = std::move(next)] {
        // Drawing and encoding the picture is the check's own work, not the editor's.
        if (auto* watch = qApp->findChild<MainThreadWatch*>()) watch->stop();
        // The result is not used: write prints its own success or failure line, and the run goes
        // on to quit after either.
        DevSnapshot::write(path);
        // A scripted run ends without the questions a person is asked.
        if (options_.flag(QStringLiteral("--quit")))
            QTimer::singleShot(0, &window_, [this] {
                window_.closeWithoutAsking();
                QCoreApplication::quit();
            });
        // Runs before the quit queued above: a zero timer fires once control is back in the event
        // loop, so what `next` does directly still finds the window open.
        next();
    });
}

} // namespace vexa::app
