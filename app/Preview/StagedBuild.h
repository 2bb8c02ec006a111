#pragma once

#include <QObject>
#include <deque>
#include <functional>

class QTimer;

namespace vexa::app {

// Parts of a view made one per turn of the event loop, in the order given, from
// the turn after the first is added: a view of many parts shows and answers
// before the last is made. `finish` makes the rest at once, for whoever needs
// one of them now.
class StagedBuild : public QObject {
    Q_OBJECT

  public:
    explicit StagedBuild(QObject* parent);

    void add(std::function<void()> stage);
    void finish();
    bool isDone() const { return stages_.empty(); }

  private:
    void runNext();

    std::deque<std::function<void()>> stages_;
    QTimer* timer_;
};

} // namespace vexa::app
