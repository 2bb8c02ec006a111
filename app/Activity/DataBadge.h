#pragma once

#include "app/Style/CapsuleBadge.h"

#include <optional>

namespace vexa::app {

class AppModel;
class RideItem;

// The line-up badge of a ride's sidebar row: which activity file the clip is
// lined up with and how, or that it is not; a click opens Align Data. Hidden
// while the project has no activity file.
class DataBadge : public CapsuleBadge {
    Q_OBJECT
  public:
    struct Look {
        QString text;
        QString help;
        bool linedUp = false;
        bool needsCheck = false;
    };

    DataBadge(AppModel& model, RideItem& item, QWidget* parent = nullptr);

    // What the badge shows for a ride; nothing without activity files.
    static std::optional<Look> look(const AppModel& model, const RideItem& item);

  private:
    void refresh();

    AppModel& model_;
    RideItem& item_;
};

} // namespace vexa::app
