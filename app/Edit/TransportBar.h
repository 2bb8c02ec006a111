#pragma once

#include "Core/ClosedRange.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QSlider;
class QToolButton;

namespace vexa::app {

class TrimViewport;

// The time and frame readout, the transport buttons, and the trim strip's zoom
// controls. Shows what it is given and calls what it is given.
class TransportBar : public QWidget {
    Q_OBJECT

  public:
    struct Actions {
        std::function<void(int)> step;
        std::function<void(double)> nudge;
        std::function<void()> togglePlay;
        std::function<void(double)> goTo;
    };

    TransportBar(TrimViewport& viewport, Actions actions, QWidget* parent = nullptr);

    // The transport's keys, on the workspace that shows the bar.
    void addKeys(QWidget& workspace);
    void setState(double time, double frameRate, double duration, bool isPlaying, ClosedRange clip);
    QString readoutText() const;
    QString frameText() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QToolButton* button(const QString& icon, const QString& help, std::function<void()> action);
    void zoomTo(std::optional<double> span);
    void refresh();

    QPointer<TrimViewport> viewport_;
    Actions actions_;
    double time_ = 0, frameRate_ = 0, duration_ = 0;
    bool isPlaying_ = false;
    ClosedRange clip_;

    QLabel* timeLabel_ = nullptr;
    QLabel* frameLabel_ = nullptr;
    QToolButton* playButton_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QToolButton* fit_ = nullptr;
    QToolButton* wholeRide_ = nullptr;
    QSlider* slider_ = nullptr;
};

} // namespace vexa::app
