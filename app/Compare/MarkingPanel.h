#pragma once

#include "Align/SyncMark.h"
#include "Core/UUID.h"
#include "app/Compare/MarkChip.h"
#include "app/Core/Task.h"
#include "app/Style/WrappedItemsArea.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QPushButton;

namespace vexa::app {

class AppModel;
class MarkPlayer;
class PreviewPlayer;
class RideItem;

// The "Mark" view of the Compare workspace: ride A and ride B in two players
// with their own sound and frame-exact transport, so the user can bring both
// to the same rock, turn or gate and add a sync mark there. The marks belong
// to the pair in the model; the first is the start line.
class MarkingPanel : public QWidget {
    Q_OBJECT

  public:
    explicit MarkingPanel(AppModel& model, QWidget* parent = nullptr);
    ~MarkingPanel() override;

    // Opens a changed ride at the pair's last mark (A at its In and B at 0
    // without marks); an unchanged one keeps its place.
    void setRides(RideItem* a, RideItem* b);

    void addMark();
    void showMark(const SyncMark& mark);
    void deleteMark(const UUID& id);

    PreviewPlayer& player(size_t side) const { return *players_.at(side); }
    MarkPlayer* markPlayer(size_t side) const { return markPlayers_.at(side); }
    // Where the frames the players last reported showing start: what the
    // readouts show and new marks take, not the clock running between frames.
    double time(size_t side) const { return times_.at(side); }
    QPushButton* addButton() const { return add_; }
    QLabel* hint() const { return hint_; }
    QScrollArea* chipStrip() const { return strip_; }
    QAction* addAction() const { return addAction_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refresh();
    void refreshChips();
    // The strip as tall as its rows of chips, at most two (it scrolls down to
    // more), hidden without chips; then the players take the height left.
    void fitStrip();
    void load(size_t side, RideItem* ride, double at);
    void observe(bool on);

    AppModel& model_;
    std::array<PreviewPlayer*, 2> players_{};
    std::array<MarkPlayer*, 2> markPlayers_{};
    std::array<double, 2> times_{};
    std::array<std::optional<UUID>, 2> loaded_;
    // Ride A's In and Out bound the section its chips are measured against.
    QPointer<RideItem> rideA_;
    std::array<QMetaObject::Connection, 2> sectionWatch_;
    std::array<Task, 2> loads_;
    std::vector<QMetaObject::Connection> observers_;
    QPushButton* add_ = nullptr;
    QAction* addAction_ = nullptr;
    QLabel* hint_ = nullptr;
    WrappedItemsArea* strip_ = nullptr;
    std::optional<MarkChipMetrics> chipMetrics_; // measured on the first refresh
};

} // namespace vexa::app
