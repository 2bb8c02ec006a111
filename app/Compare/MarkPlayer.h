#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QToolButton;

namespace vexa::app {

class ElidedLabel;
class PreviewArea;
class PreviewPlayer;
class RiderDot;

// One ride's video in the marking panel with a frame-exact transport: a second
// back or forward (paused, never before 0), a frame back or forward (nothing
// without a video), play or pause, and the time the panel last observed.
class MarkPlayer : public QWidget {
    Q_OBJECT

  public:
    MarkPlayer(PreviewPlayer& player, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setColor(const QColor& color);
    void setTime(double seconds);
    QString timeText() const;
    PreviewPlayer& player() const { return player_; }

    void stepSeconds(double delta);
    void stepFrames(int count);
    void togglePlay();

    enum class Button { back, previousFrame, playPause, nextFrame, forward };
    QToolButton* button(Button which) const;

    // The height that shows the video at 16:9 over `width`, the transport under it.
    int fittedHeight(int width) const;

  private:
    PreviewPlayer& player_;
    PreviewArea* area_ = nullptr;
    RiderDot* dot_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QLabel* time_ = nullptr;
    QWidget* transport_ = nullptr;
    std::vector<QToolButton*> buttons_;
};

} // namespace vexa::app
