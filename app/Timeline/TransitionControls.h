#pragma once

#include "Render/ClipTransition.h"
#include "app/Timeline/TransitionTile.h"

#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QSlider;

namespace vexa::app {

// Edits one transition through a binding: a grid of the six kinds (another kind
// takes its own default length), the kind's help, and for every kind but the cut
// a length slider from 0.2 to 2.0 s that stores tenths. Keeps no value itself.
class TransitionControls : public QWidget {
    Q_OBJECT

  public:
    struct Binding {
        std::function<ClipTransition()> get;
        std::function<void(const ClipTransition&)> set;
    };

    explicit TransitionControls(Binding binding, QWidget* parent = nullptr);

    TransitionTile* tile(TransitionKind kind) const;
    QSlider* slider() const { return slider_; }
    QLabel* lengthLabel() const { return lengthLabel_; }
    QWidget* lengthRow() const { return lengthRow_; }
    QLabel* helpLabel() const { return help_; }

  public slots:
    // Shows the bound value again.
    void refresh();

  private:
    Binding binding_;
    std::array<TransitionTile*, allTransitionKinds.size()> tiles_{};
    QLabel* help_ = nullptr;
    QWidget* lengthRow_ = nullptr;
    QLabel* lengthLabel_ = nullptr;
    QSlider* slider_ = nullptr;
};

} // namespace vexa::app
