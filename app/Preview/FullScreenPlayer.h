#pragma once

#include "app/Preview/PlayerControls.h"

#include <QWidget>

namespace vexa::app {

class PlayerView;
class PreviewPlayer;

// A preview on the whole screen: the workspace's player in a window of its own with
// the same floating controls. Esc or the controls' toggle leaves, Space plays and
// pauses; it closes with the view that opened it.
class FullScreenPlayer : public QWidget {
    Q_OBJECT

  public:
    FullScreenPlayer(PreviewPlayer* player, PlayerControls::Seek seek);

    PlayerView* view() const { return view_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    PlayerView* view_ = nullptr;
};

} // namespace vexa::app
