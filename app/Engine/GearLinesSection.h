#pragma once

#include "app/Engine/EngineSection.h"

class QLabel;
class QVBoxLayout;

namespace vexa::app {

class GearChart;

// "Gears": the gear chart and a row per gear line of the reading, each with a
// box that hides or shows the line in the working copy.
class GearLinesSection : public EngineSection {
    Q_OBJECT

  public:
    GearLinesSection(AppModel& model, EngineWorkingCopy& copy, QWidget* parent = nullptr);
    void refresh() override;

  private:
    QLabel* note_;
    GearChart* chart_;
    QVBoxLayout* rows_;
    QLabel* limit_;
    QLabel* footer_;
};

} // namespace vexa::app
