#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace vexa::app {

class AppModel;
class FadeControl;
class MusicSection;
class OverlaySections;
class RideItem;
class StagedBuild;
class TransitionControls;

// The settings of the whole montage: its length against the preset's limit, the
// timer mode, the default transition, the fades, the music and the overlay.
// Every control writes the model at once; nothing is kept here.
class TimelineInspector : public QWidget {
    Q_OBJECT

  public:
    explicit TimelineInspector(AppModel& model, QWidget* parent = nullptr);

    // The distinct rides the timeline uses, for the overlay's engine section.
    void setRides(QList<RideItem*> rides);

    QLabel* lengthValue() const { return length_; }
    QComboBox* metricsPicker() const { return metrics_; }
    QLabel* limitWarning() const { return warning_; }
    TransitionControls* transitions() const { return transitions_; }
    QLabel* cutCount() const { return cutCount_; }
    QPushButton* useForAllButton() const { return useForAll_; }
    FadeControl* startFade() const { return startFade_; }
    FadeControl* endFade() const { return endFade_; }
    // Made now if it waited for its turn.
    MusicSection* music();

  public slots:
    void refresh();

  private:
    AppModel& model_;
    QList<QPointer<RideItem>> rides_; // until the overlay is made
    StagedBuild* later_ = nullptr;
    QLabel* length_ = nullptr;
    QComboBox* metrics_ = nullptr;
    QWidget* warningRow_ = nullptr;
    QLabel* warning_ = nullptr;
    TransitionControls* transitions_ = nullptr;
    QWidget* cutRow_ = nullptr;
    QLabel* cutCount_ = nullptr;
    QPushButton* useForAll_ = nullptr;
    FadeControl* startFade_ = nullptr;
    FadeControl* endFade_ = nullptr;
    MusicSection* music_ = nullptr;
    OverlaySections* overlay_ = nullptr;
};

} // namespace vexa::app
