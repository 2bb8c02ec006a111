#pragma once

#include "Activity/ActivityAlignment.h"
#include "Core/UUID.h"

#include <QObject>
#include <map>
#include <utility>
#include <vector>

namespace vexa::app {

class AppModel;
class RideItem;

// Tells each activity file, through ActivityItem::clipsChanged, when the rides
// lined up with it or their line-ups change. One connection to each ride and
// one pass over the rides a change, however many activity files the project
// holds: a thousand activity rows each following every ride made each listing
// of the rides cost their product.
class ActivityClipsWatch : public QObject {
    Q_OBJECT

  public:
    explicit ActivityClipsWatch(AppModel& model);

  private:
    using Clips = std::vector<std::pair<const RideItem*, ActivityAlignment>>;
    void update();

    AppModel& model_;
    std::map<UUID, Clips> clips_;
};

} // namespace vexa::app
