#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QSlider;
class QToolButton;

namespace vexa::app {

class PreviewPlayer;

// The controls that float over a preview player's picture: play and pause, ten
// seconds back and forward, the time played and left either side of a scrubber, the
// sound's volume (when the player has sound) and the full-screen toggle.
class PlayerControls : public QWidget {
    Q_OBJECT

  public:
    // Moves the playhead: the host's own, so its playhead and the player agree.
    using Seek = std::function<void(double seconds)>;

    PlayerControls(Seek seek, QWidget* parent = nullptr);

    void setPlayer(PreviewPlayer* player);
    // The toggle's look: entering full screen, or leaving it.
    void setFullScreen(bool on);
    // Reads the player again: time, length, play state, volume.
    void refresh();

    static constexpr double skipSeconds = 10;

  signals:
    void fullScreenToggled();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QToolButton* button(const QString& icon, const QString& help);
    void refreshTime();

    Seek seek_;
    // Tinted once: the state changes swap them.
    struct Icons {
        QIcon play, pause, sound, muted;
    } icons_;
    QPointer<PreviewPlayer> player_;
    QToolButton* mute_ = nullptr;
    QSlider* volume_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* play_ = nullptr;
    QToolButton* forward_ = nullptr;
    QToolButton* fullScreen_ = nullptr;
    QLabel* played_ = nullptr;
    QSlider* scrubber_ = nullptr;
    QLabel* left_ = nullptr;
};

} // namespace vexa::app
