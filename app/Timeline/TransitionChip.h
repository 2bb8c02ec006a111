#pragma once

#include "Render/ClipTransition.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace vexa::app {

class AppModel;
class TransitionControls;

// A cut of the montage as the model holds it: the clip it leads into, its own
// transition (none where it follows the default) and the one that plays.
struct ResolvedCut {
    std::optional<ClipTransition> own;
    ClipTransition effective;
};
ResolvedCut resolveCut(const AppModel& model, size_t index);

// Edits the cut into clip `index`: its own transition, back to the default, or
// this transition for every cut. Stays open after each action.
class TransitionPopover : public QFrame {
    Q_OBJECT

  public:
    TransitionPopover(AppModel& model, size_t index, QWidget* parent = nullptr);

    TransitionControls* controls() const { return controls_; }
    QPushButton* useDefaultButton() const { return useDefault_; }
    QPushButton* useForAllButton() const { return useForAll_; }
    QLabel* scopeLabel() const { return scope_; }

  protected:
    bool event(QEvent* event) override;

  private:
    void refresh();

    AppModel& model_;
    size_t index_;
    QLabel* scope_ = nullptr;
    TransitionControls* controls_ = nullptr;
    QPushButton* useDefault_ = nullptr;
    QPushButton* useForAll_ = nullptr;
};

// The round button in front of every card but the first: the kind of the cut's
// transition, in the accent colour when the cut has its own; a click opens the popover.
class TransitionChip : public QWidget {
    Q_OBJECT

  public:
    TransitionChip(AppModel& model, QWidget* parent = nullptr);

    void setIndex(size_t index);
    size_t index() const { return index_; }
    // Opens the popover under the chip.
    void openPopover();
    TransitionPopover* popover() const { return popover_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QRect circle() const;
    void refresh();

    AppModel& model_;
    size_t index_ = 1;
    QPointer<TransitionPopover> popover_;
};

} // namespace vexa::app
