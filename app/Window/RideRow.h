#pragma once

#include "Telemetry/UnitSystem.h"

#include <QWidget>

class QLabel;

namespace vexa::app {

class AppModel;
class RideItem;
class SensorBadges;
class ThumbnailBox;

// One ride in the sidebar: thumbnail, name, date, summary and its engine badge. It
// follows the item: a thumbnail that arrives or a ride derived again redraws it.
class RideRow : public QWidget {
    Q_OBJECT
  public:
    RideRow(AppModel& model, RideItem& item, UnitSystem units, QWidget* parent = nullptr);

    void setUnits(UnitSystem units);
    RideItem& item() const { return item_; }

  private:
    void updateTexts();

    RideItem& item_;
    UnitSystem units_;
    ThumbnailBox* thumbnail_;
    QLabel* name_;
    QLabel* date_;
    QLabel* summary_;
    SensorBadges* sensors_;
};

} // namespace vexa::app
