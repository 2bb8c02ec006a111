// The self-check "--test-place": lines the selected ride up with the
// project's first activity, commits it as the Align Data sheet would, and
// reports every ride's link and clock and every activity's time shift.
#include "RideData/ActivityAligner.h"
#include "app/Core/AppModel.h"
#include "app/Core/Task.h"
#include "app/Window/LaunchTask.h"
#include "app/Window/ReportLine.h"
#include "platform/format/DecimalNumber.h"

#include <QPointer>
#include <algorithm>

namespace vexa::app {

namespace {

QString linkText(const std::optional<DataLink>& link) {
    if (!link) return QStringLiteral("none");
    const ActivityAlignment& alignment = link->alignment;
    return QStringLiteral("%1 %2 clock=%3")
        .arg(oneDecimal(alignment.offset), QString::fromUtf8(rawValue(alignment.method)),
             alignment.clockOffset ? oneDecimal(*alignment.clockOffset) : QStringLiteral("-"));
}

// Where the line-up puts the clip: the aligner's answer for "auto", else the
// clock's guess plus the given seconds, placed by hand; none for anything else.
std::optional<ActivityAlignment> placement(const Ride& camera, double clockCorrection,
                                           const Activity& activity, bool automatic,
                                           std::optional<double> seconds, std::stop_token stop) {
    const auto signal = ActivityAligner::signal(camera, clockCorrection);
    const std::optional<double> guess =
        signal.clockStart ? std::optional((*signal.clockStart - activity.start).count()) : std::nullopt;
    std::optional<ActivityAlignment> found;
    if (automatic) {
        found = ActivityAligner::align(signal, activity, stop);
        if (!found) found = ActivityAligner::search(signal, activity, stop);
    }
    if (!found && seconds)
        found = ActivityAlignment{guess.value_or(0) + *seconds, ActivityAlignment::Method::manual,
                                  std::nullopt, guess, std::nullopt};
    return found;
}

// Every ride's link, clock and GPS, and every activity's time shift.
void printPlacement(const AppModel& model) {
    for (const RideItem* item : model.rides()) {
        printReport(QStringLiteral("RIDE %1 link=%2 correction=%3 date=%4 gps=%5")
                        .arg(QString::fromStdString(item->ride()->name()), linkText(item->link()),
                             shortestForm(item->clockCorrection()), item->dateText(),
                             item->ride()->series() && item->ride()->series()->isValid()
                                 ? QStringLiteral("true")
                                 : QStringLiteral("false")));
    }
    for (const ActivityItem* item : model.activities()) {
        printReport(QStringLiteral("ACTIVITY %1 shift=%2 start=%3")
                        .arg(QString::fromStdString(item->activity()->name), shortestForm(item->timeShift()),
                             dateForm(item->activity()->start)));
    }
}

// Runs `next` once no ride of the model is being derived any more: a line-up
// derives its rides again (one without GPS takes the activity's positions).
void whenRidesSettled(AppModel& model, QObject* context, std::function<void()> next) {
    const auto deriving = [&model] {
        const auto& rides = model.rides();
        return std::any_of(rides.begin(), rides.end(), [](const RideItem* ride) { return ride->deriving(); });
    };
    if (!deriving()) return next();
    auto* watch = new QObject(context);
    for (RideItem* ride : model.rides()) {
        QObject::connect(ride, &RideItem::rideSettled, watch, [watch, deriving, next] {
            if (deriving() || watch->property("done").toBool()) return;
            watch->setProperty("done", true);
            watch->deleteLater();
            next();
        });
    }
}

} // namespace

void LaunchTask::testPlaceStep(Next next) {
    const auto value = options_.value(QStringLiteral("--test-place"));
    RideItem* ride = model().selectedRide();
    if (!value || !ride || model().activities().isEmpty()) return next();
    const ActivityItem* activity = model().activities().front();
    const bool automatic = *value == QStringLiteral("auto");
    const auto seconds = automatic ? std::nullopt : format::parseDecimal(value->toStdString());
    const auto report = [this, next = std::move(next)] {
        whenRidesSettled(model(), this, [this, next] {
            printPlacement(model());
            next();
        });
    };
    QPointer<RideItem> item(ride);
    const UUID activityID = activity->id();
    runTask(
        this,
        [camera = ride->cameraRide(), correction = ride->clockCorrection(), target = activity->activity(),
         automatic, seconds](std::stop_token stop) {
            return placement(*camera, correction, *target, automatic, seconds, stop);
        },
        [this, item, activityID, report](TaskOutcome<std::optional<ActivityAlignment>> outcome) {
            if (!item || !outcome.value || !*outcome.value) return report();
            model().commitAlignment(*item, activityID, **outcome.value, !item->hasGPSClock(),
                                    item->hasGPSClock(), {}, report);
        });
}

} // namespace vexa::app
