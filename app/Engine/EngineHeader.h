#pragma once

#include "app/Engine/EngineSection.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vexa::app {

// The Engine tab of a ride without a reading: what the feature does, the
// button that asks for one and the progress of its job.
class EngineNotRead : public EngineSection {
    Q_OBJECT

  public:
    EngineNotRead(AppModel& model, EngineWorkingCopy& copy, QWidget* parent = nullptr);
    void refresh() override;

  private:
    QPushButton* analyze_;
    QWidget* queued_;
    QProgressBar* queuedBar_;
};

// The head of a reading: the bike it was made for, "Analyze Again…", how much
// of the ride was heard, and the evidence read or re-tune under way.
class EngineHeader : public EngineSection {
    Q_OBJECT

  public:
    EngineHeader(AppModel& model, EngineWorkingCopy& copy, QWidget* parent = nullptr);
    void refresh() override;

  private:
    QLabel* bikeName_;
    QLabel* engineText_;
    QLabel* summary_;
    QWidget* evidence_;
    QProgressBar* evidenceBar_;
    QLabel* evidenceText_;
    QProgressBar* spinner_;
};

} // namespace vexa::app
