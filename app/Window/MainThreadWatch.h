#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace vexa::app {

// Times the main thread's longest stall once `window` has first been painted:
// a heartbeat timer that should tick every few milliseconds, and the longest
// it was kept waiting, until stopped. Reports "MAIN THREAD longest block=120 ms"
// on quit.
class MainThreadWatch : public QObject {
    Q_OBJECT
  public:
    explicit MainThreadWatch(QWidget& window);

    // The longest gap between heartbeats beyond their interval, in ms.
    qint64 longestBlock() const { return longest_; }
    // The longest block so far, counting afresh from now.
    qint64 restart();
    // Ends the watch: what follows (writing a snapshot) is the check's own work.
    void stop();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void beat();
    void report() const;

    QWidget& window_;
    QTimer heartbeat_;
    QElapsedTimer sinceBeat_;
    qint64 longest_ = 0;
    bool stopped_ = false;
};

} // namespace vexa::app
