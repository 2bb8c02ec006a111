#pragma once

#include "Activity/Activity.h"
#include "Activity/ActivityAlignment.h"
#include "Core/UUID.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>

namespace vexa::app {

// The link of a ride to one activity file of the project.
struct DataLink {
    UUID activityID;
    ActivityAlignment alignment;
    bool operator==(const DataLink&) const = default;
};

// One activity file of the project: the activity as read and as shifted by
// the user's time correction. Lives on the main thread, owned by the model.
class ActivityItem : public QObject {
    Q_OBJECT

  public:
    ActivityItem(std::filesystem::path url, std::shared_ptr<const Activity> original, double timeShift = 0,
                 QObject* parent = nullptr);

    const UUID& id() const { return id_; }
    const std::filesystem::path& url() const { return url_; }
    const std::shared_ptr<const Activity>& original() const { return original_; }
    double timeShift() const { return timeShift_; }
    // The activity with its start moved by timeShift seconds.
    const std::shared_ptr<const Activity>& activity() const { return activity_; }

    // Stores the shift (announced only when it differs) and always rebuilds
    // the shifted activity, so its observers redraw.
    void setTimeShift(double seconds);

    // Device, duration and distance (always km), joined by " · ".
    QString summary() const;
    // The channels worth naming beside speed and distance, then "GPS".
    QString metricsText() const;

  signals:
    void timeShiftChanged();
    void activityChanged();
    // The rides lined up with it, or their line-ups, changed.
    void clipsChanged();

  private:
    UUID id_ = UUID::random();
    std::filesystem::path url_;
    std::shared_ptr<const Activity> original_;
    double timeShift_ = 0;
    std::shared_ptr<const Activity> activity_;
};

} // namespace vexa::app
