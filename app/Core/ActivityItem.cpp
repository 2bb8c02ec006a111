#include "app/Core/ActivityItem.h"

#include <chrono>

namespace vexa::app {

namespace {

std::shared_ptr<const Activity> shifted(const std::shared_ptr<const Activity>& original, double seconds) {
    if (!original || seconds == 0) return original;
    auto copy = std::make_shared<Activity>(*original);
    copy->start += std::chrono::duration<double>(seconds);
    return copy;
}

} // namespace

ActivityItem::ActivityItem(std::filesystem::path url, std::shared_ptr<const Activity> original,
                           double timeShift, QObject* parent)
    : QObject(parent), url_(std::move(url)), original_(std::move(original)), timeShift_(timeShift),
      activity_(shifted(original_, timeShift)) {}

void ActivityItem::setTimeShift(double seconds) {
    if (seconds == timeShift_) return;
    timeShift_ = seconds;
    activity_ = shifted(original_, seconds);
    emit timeShiftChanged();
    emit activityChanged();
}

} // namespace vexa::app
