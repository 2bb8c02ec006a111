#pragma once

#include "app/Window/LaunchOptions.h"

#include <QObject>
#include <functional>
#include <vector>

namespace vexa::app {

class ContentView;

// The launch options of a main window, carried out once when it is first shown,
// as a fixed sequence of steps whatever the order of the arguments. A step that
// waits (an import, an opening, a sleep) calls its continuation when done; the
// window stays live meanwhile. Sleeps run on the monotonic clock.
class LaunchTask : public QObject {
    Q_OBJECT
  public:
    LaunchTask(LaunchOptions options, ContentView& window);

    void start();
    bool isRunning() const { return running_; }

  signals:
    void finished();

  private:
    using Next = std::function<void()>;
    using Step = void (LaunchTask::*)(Next);

    static const std::vector<Step>& steps();
    void runStep(size_t index);
    void sleep(double seconds, Next next);

    void workspaceSteps(Next next);
    void snapshotStep(Next next);

    LaunchOptions options_;
    ContentView& window_;
    bool running_ = false;
};

} // namespace vexa::app
