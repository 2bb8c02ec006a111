#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace vexa::app {

// Times the main thread from launch: how long until the window is first
// painted, then its longest stall: a heartbeat timer that should tick every
// few milliseconds, and the longest it was kept waiting, until stopped.
// Reports "MAIN THREAD longest block=120 ms, to first paint=900 ms" on quit.
class MainThreadWatch : public QObject {
    Q_OBJECT
  public:
    // Made at launch, before the model reads its files, so a block there counts.
    explicit MainThreadWatch(QObject* parent);
    // The window whose first painting ends the launch.
    void watch(QWidget& window);

    // The longest gap between heartbeats beyond their interval, in ms.
    qint64 longestBlock() const { return longest_; }
    // The longest block so far, counting afresh from now.
    qint64 restart();
    // From launch to the window's first painting, in ms; -1 before it.
    qint64 toFirstPaint() const { return toFirstPaint_; }
    // Ends the watch: what follows (writing a snapshot) is the check's own work.
    void stop();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void beat();
    void report() const;

    QWidget* window_ = nullptr;
    QTimer heartbeat_;
    QElapsedTimer sinceLaunch_;
    QElapsedTimer sinceBeat_;
    qint64 toFirstPaint_ = -1;
    qint64 longest_ = 0;
    bool stopped_ = false;
};

} // namespace vexa::app
