#pragma once

#include "app/Style/CapsuleBadge.h"

namespace vexa::app {

class AppModel;
class RideItem;

// The capsule under a ride that has an engine reading ("RPM · gears 1–5"); a
// click opens the reading in the Engine tab of the Edit inspector. Hidden
// while the ride has no reading.
class EngineBadge : public CapsuleBadge {
    Q_OBJECT
  public:
    EngineBadge(AppModel& model, RideItem& item, QWidget* parent = nullptr);

    // Selects the ride and shows the Edit workspace's Engine tab, writing the
    // mode and the tab only when they differ.
    static void open(AppModel& model, const RideItem& item);

  private:
    void refresh();

    RideItem& item_;
};

} // namespace vexa::app
