/*
 * Wraps a player view in a top-level window and handles its keys. Escape and the view's leave
 * callback both end in close(), which also deletes the window, so a pointer kept elsewhere dangles
 * afterwards.
 */
#include "app/Preview/FullScreenPlayer.h"

#include "app/Preview/PlayerView.h"
#include "app/Preview/PreviewPlayer.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace vexa::app {

FullScreenPlayer::FullScreenPlayer(PreviewPlayer* player, PlayerControls::Seek seek) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new PlayerView(player, this);
    view_->setSeek(std::move(seek));
    view_->setLeaveFullScreen([this] { close(); });
    layout->addWidget(view_);
}

void FullScreenPlayer::keyPressEvent(QKeyEvent* event) {
    PreviewPlayer* player = view_->player();
    if (event->key() == Qt::Key_Escape) {
        close();
    } else if (event->key() == Qt::Key_Space && player) {
        if (player->isPlaying()) {
            player->pause();
        } else {
            player->play();
        }
    } else {
        QWidget::keyPressEvent(event);
    }
}

} // namespace vexa::app
