/*
 * Works out image adjustments for a clip in two stages. A task first analyses frames of the ride;
 * a self-deleting waiter then adds a straighten angle once the item's sensors are there, the load
 * has ended, the item is gone or time runs out. The callback gets the frame result even when no
 * sensor data came.
 */
#include "app/Edit/ClipAutoAdjust.h"

#include "Lanes/MountTilt.h"
#include "Render/AutoAdjust.h"
#include "app/Core/RideItem.h"
#include "app/Core/Task.h"

#include <QPointer>
#include <QTimer>
#include <cmath>

namespace vexa::app {

namespace {

// Waits for the item's sensor data without blocking, then finishes the result once.
class SensorWait final : public QObject {
  public:
    // The signals are connected before the load is started so that its end cannot be missed. The
    // closing check() covers sensors already present, in which case done runs before the
    // constructor returns.
    SensorWait(RideItem& item, ClosedRange clip, ImageAdjustments result, int waitMs, QObject* context,
               std::function<void(std::optional<ImageAdjustments>)> done)
        : QObject(context), item_(&item), clip_(clip), result_(result), done_(std::move(done)) {
        connect(&item, &RideItem::sensorsLoadingChanged, this, &SensorWait::check);
        connect(&item, &RideItem::sensorsChanged, this, &SensorWait::check);
        connect(&item, &QObject::destroyed, this, &SensorWait::finish);
        QTimer::singleShot(waitMs, this, &SensorWait::finish); // a stuck load gives no straighten
        if (!item.sensors() && !item.sensorsLoading()) item.loadSensors();
        check();
    }

  private:
    void check() {
        if (item_ && (item_->sensors() || !item_->sensorsLoading())) finish();
    }
    void finish() {
        // Several signals and the timer can each lead here, and deleteLater() leaves the object
        // alive for a while, so the flag keeps done to one call.
        if (finished_) return;
        finished_ = true;
        if (item_ && item_->sensors())
            result_.straighten = straightenFromTilt(mountTilt(*item_->sensors(), clip_));
        done_(result_);
        deleteLater();
    }

    QPointer<RideItem> item_;
    ClosedRange clip_;
    ImageAdjustments result_;
    std::function<void(std::optional<ImageAdjustments>)> done_;
    bool finished_ = false;
};

} // namespace

double straightenFromTilt(std::optional<double> tilt) {
    // A tilt of 0.49 gives 0, 2.34 gives 2.3 and -1.26 gives -1.3.
    if (!tilt || !std::isfinite(*tilt) || std::abs(*tilt) < 0.5) return 0;
    return std::round(*tilt * 10) / 10;
}

void autoAdjustClip(RideItem& item, QObject* context,
                    std::function<void(std::optional<ImageAdjustments>)> done, int sensorWaitMs) {
    // Ride and range are taken here so the task need not touch the item, and a later trim does not
    // change the range being analysed.
    const auto ride = item.ride();
    const ClosedRange clip = item.clip();
    if (!context) return;
    if (!ride) {
        ReplyChannel(context).post([done] { done(std::nullopt); });
        return;
    }
    QPointer<RideItem> target(&item);
    runTask(
        context,
        [ride, clip] {
            const auto frames = AutoAdjust::frames(*ride, clip, 5);
            return frames.empty() ? std::nullopt : std::optional(AutoAdjust::adjustments(frames));
        },
        [context, target, clip, sensorWaitMs, done](TaskOutcome<std::optional<ImageAdjustments>> outcome) {
            const auto result = outcome.value.value_or(std::nullopt);
            // If the item went away during the analysis, the frame result is delivered without a
            // sensor angle.
            if (!result || !target) {
                done(result);
                return;
            }
            new SensorWait(*target, clip, *result, sensorWaitMs, context, done);
        });
}

} // namespace vexa::app
