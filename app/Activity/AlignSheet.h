#pragma once

#include "app/Activity/AlignState.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QWidget;

namespace vexa::app {

class AppModel;
class DetailChart;
class OverviewChart;
class RideItem;

// Lines one ride up with one of the project's activity files: by the clocks
// and the data, by a search of the whole activity, or by hand on the charts,
// offers to fix a wrong camera or activity clock, and commits on Done. Only
// the newest placement or signal load for the chosen activity is taken; a
// closed sheet takes nothing.
class AlignSheet : public QDialog {
    Q_OBJECT
  public:
    AlignSheet(AppModel& model, RideItem& item, QWidget* parent = nullptr);

    // Shows the sheet over `window` while the model names a ride to align,
    // and clears the request when it closes.
    static void presentRequests(AppModel& model, QWidget* window);

    const AlignState& state() const { return state_; }
    void chooseActivity(std::optional<UUID> id);
    void place(bool automatically);
    void set(double offset);
    void done();
    void unlink();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void load();
    void loadSignals();
    void refresh();
    void fitHeight();
    QList<RideItem*> others() const;
    QWidget* makeActivitySection();
    QWidget* makeFooter();

    AppModel& model_;
    QPointer<RideItem> item_;
    AlignState state_;
    uint64_t placeRequest_ = 0;
    uint64_t signalRequest_ = 0;
    double pressX_ = 0;

    QLabel* status_ = nullptr;
    QWidget* activitySection_ = nullptr;
    QLabel* noActivity_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLabel* overviewCaption_ = nullptr;
    QLabel* clipDate_ = nullptr;
    OverviewChart* overview_ = nullptr;
    QLabel* cameraLegend_ = nullptr;
    QLabel* activityLegend_ = nullptr;
    DetailChart* detail_ = nullptr;
    QLabel* detailNote_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* startText_ = nullptr;
    QLabel* clockText_ = nullptr;
    QWidget* clockBox_ = nullptr;
    QCheckBox* fixClock_ = nullptr;
    QLabel* fixClockNote_ = nullptr;
    QPushButton* autoAlign_ = nullptr;
    QPushButton* search_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QCheckBox* shiftOthers_ = nullptr;
    QPushButton* unlink_ = nullptr;
    QPushButton* done_ = nullptr;
};

} // namespace vexa::app
