#pragma once

#include "Core/UUID.h"
#include "app/Window/LaunchOptions.h"

#include <QObject>
#include <functional>
#include <vector>

namespace vexa::app {

class AppModel;
class ContentView;

// The launch options of a main window, carried out once when it is first shown,
// as a fixed sequence of steps whatever the order of the arguments. A step that
// waits (an import, an opening, a sleep) calls its continuation when done; the
// window stays live meanwhile. Sleeps run on the monotonic clock. Reports go
// to standard output, one flushed line each.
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
    AppModel& model() const;

    // Project and import steps.
    void newProjectStep(Next next);
    void importStep(Next next);
    void openStep(Next next);
    void copyMediaStep(Next next);
    void newPostsStep(Next next);
    void renderPostStep(Next next);
    void importAsPhotosStep(Next next);
    void musicStep(Next next);
    void saveStep(Next next);
    void saveAsStep(Next next);
    // Settings and view steps.
    void overlayStep(Next next);
    void cutOnStep(Next next);
    void lanesStep(Next next);
    void inspectorStep(Next next);
    void lookStep(Next next);
    void beforeAfterStep(Next next);
    void selectRideStep(Next next);
    void compareRidesStep(Next next);
    void alignDataStep(Next next);
    void analyzeEngineStep(Next next);
    void engineSheetStep(Next next);
    void settingsStep(Next next);
    void workspaceStep(Next next);
    // Checks, reports and the snapshot.
    void testAutoStep(Next next);
    void testPlaceStep(Next next);
    void dumpRidesStep(Next next);
    void compareReportStep(Next next);
    void timelineReportStep(Next next);
    void waitForTimeline(int passesLeft, Next next);
    void waitForComparison(int passesLeft, Next next);
    void publishStep(Next next);
    void selectPostStep(Next next);
    void dumpPostsStep(Next next);
    void snapshotStep(Next next);
    // Calls `next` once the posts are read (an opened project's are read
    // behind the window) and no facts or places are being worked out.
    void afterPostsSettle(Next next);
    // Works out the facts of those posts that have none and none on the way
    // (otherwise they are worked out only when a post is made or shown), then
    // calls `next` once the posts settle.
    void withFacts(std::vector<UUID> ids, Next next);
    // Loads the sensor lanes of the rides the post's video shows, then calls
    // `next` once each ride is derived with them (lean, G-force), as the
    // window's rides are by the time the rider asks for a render.
    void withSensorLanes(const UUID& id, Next next);

    LaunchOptions options_;
    ContentView& window_;
    bool running_ = false;
};

} // namespace vexa::app
