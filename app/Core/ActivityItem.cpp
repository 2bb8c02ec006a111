/*
 * Pairs an activity as read with a copy moved in time, and words both its summary and its list of
 * channels. The original is never altered: each new shift is applied to it afresh, so setting 5
 * and then 3 seconds gives 3, not 8.
 */
#include "app/Core/ActivityItem.h"

#include "Core/FormatText.h"
#include "Core/TimeFormat.h"

#include <QStringList>
#include <chrono>

namespace vexa::app {

namespace {

std::shared_ptr<const Activity> shifted(const std::shared_ptr<const Activity>& original, double seconds) {
    // Without a shift both pointers share one object and nothing is copied.
    if (!original || seconds == 0) return original;
    auto copy = std::make_shared<Activity>(*original);
    copy->start += std::chrono::duration<double>(seconds);
    return copy;
}

} // namespace

// activity_ is built from the member original_, declared before it and so already set; the
// parameter has been moved from by then.
ActivityItem::ActivityItem(std::filesystem::path url, std::shared_ptr<const Activity> original,
                           double timeShift, QObject* parent)
    : QObject(parent), url_(std::move(url)), original_(std::move(original)), timeShift_(timeShift),
      activity_(shifted(original_, timeShift)) {}

void ActivityItem::setTimeShift(double seconds) {
    // Compared before the old value is overwritten; both signals go out once shift and activity
    // agree.
    const bool changed = seconds != timeShift_;
    timeShift_ = seconds;
    activity_ = shifted(original_, seconds);
    if (changed) emit timeShiftChanged();
    emit activityChanged();
}

QString ActivityItem::summary() const {
    QStringList parts;
    if (activity_->device) parts << QString::fromStdString(*activity_->device);
    parts << QString::fromStdString(TimeFormat::clock(activity_->duration(), false));
    // An activity without a total distance gets no such part; 42195 metres read "42.2 km".
    if (const auto metres = activity_->totalDistance())
        parts << QString::fromStdString(formatText("%.1f km", *metres / 1000));
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString ActivityItem::metricsText() const {
    QStringList parts;
    for (const ActivityMetric metric : activity_->metrics()) {
        if (metric == ActivityMetric::speed || metric == ActivityMetric::distance ||
            metric == ActivityMetric::grade)
            continue;
        parts << QString::fromUtf8(shortName(metric));
    }
    if (activity_->hasPosition()) parts << QStringLiteral("GPS");
    return parts.join(QStringLiteral(" \u00b7 "));
}

} // namespace vexa::app
