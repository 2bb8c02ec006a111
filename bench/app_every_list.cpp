// The window over a project with every list at its most at once: 200 rides,
// each lined up with one of 1,000 activity files, 10,000 photos, 2,000 clips
// (ten of each ride), 10,000 sync marks and a
// YouTube timeline post of 2,000 chapters, its video rendered before the
// project last changed, so every view of the post asks whether it is out of
// date. Each workspace switch, a keystroke in a chapter's title and in the
// post's text, and a change of a ride's data (as each ride's load makes) are
// timed as the main thread's longest block through them, and 2,000 posts set
// and Publish shown over them. Target: each under 100 ms. Opening the same
// lists from a file is a row of the largest files' benchmark.
#include "Activity/ActivityFile.h"
#include "Core/CountCap.h"
#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
#include "app/Publish/ChaptersSection.h"
#include "app/Publish/PostEditor.h"
#include "app/Publish/PublishView.h"
#include "app/Publish/TextSection.h"
#include "app/Style/WholeTextEdit.h"
#include "app/Window/ContentView.h"
#include "app/Window/LaunchOptions.h"
#include "app/Window/VexaEditorApp.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/PostProject.h"
#include "bench/support/AppBench.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

using namespace vexa;
using namespace vexa::app;
using bench::StallWatch;

namespace {

constexpr double targetMs = 100;

void seedEveryList(AppModel& model) {
    QList<RideItem*> rides;
    for (size_t i = 0; i < mostRides; ++i)
        rides << new RideItem(vexa::app::test::gpsRide("Ride " + std::to_string(i), 1200, 10), &model);
    vexa::app::test::ModelSeed::setRides(model, rides);
    const auto activity = std::make_shared<const Activity>(
        ActivityFile::load(vexa::test::fixture("fit/garmin-edge-500-activity.fit")));
    QList<ActivityItem*> activities;
    for (size_t i = 0; i < mostActivities; ++i)
        activities << new ActivityItem("/data/activity" + std::to_string(i) + ".fit", activity, 0, &model);
    vexa::app::test::ModelSeed::setActivities(model, activities);
    for (qsizetype i = 0; i < rides.size(); ++i)
        rides[i]->apply(
            DataLink{activities[i]->id(),
                     {0, ActivityAlignment::Method::manual, std::nullopt, std::nullopt, std::nullopt}},
            activity, model.overlay().units);
    QList<PhotoItem*> photos;
    for (size_t i = 0; i < mostPhotos; ++i)
        photos << new PhotoItem(vexa::app::test::paperPhoto("IMG_" + std::to_string(10000 + i) + ".JPG"),
                                &model);
    vexa::app::test::ModelSeed::setPhotos(model, photos);
    std::vector<TimelineClip> clips;
    for (size_t i = 0; i < mostClips; ++i) {
        TimelineClip clip;
        clip.id = UUID::random();
        clip.sourceID = rides[qsizetype(i % size_t(rides.size()))]->id();
        clip.start = double(i / size_t(rides.size())) * 100;
        clip.end = clip.start + 30;
        clips.push_back(clip);
    }
    vexa::app::test::ModelSeed::setTimeline(model, clips);
    model.setCompareAID(rides[0]->id());
    model.setCompareBID(rides[1]->id());
    std::vector<SyncMark> marks;
    for (size_t i = 0; i < mostMarks; ++i)
        marks.emplace_back(double(i) * 0.1, double(i) * 0.1 + 0.5);
    model.setCompareMarks(marks);
}

// The main thread's longest block while `action` and the turns after it run.
double blockThrough(StallWatch& stalls, const std::function<void()>& action) {
    stalls.settle();
    stalls.longest = 0;
    action();
    bench::wait(150);
    return stalls.longest;
}

void print(const char* what, const std::vector<double>& blocks) {
    const double longest = *std::max_element(blocks.begin(), blocks.end());
    std::printf("%-40s longest block %7.1f ms over %zu (target < %.0f ms)%s\n", what, longest, blocks.size(),
                targetMs, longest < targetMs ? "" : " MISSED");
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    std::printf("app_every_list: %u hardware threads\n", std::thread::hardware_concurrency());

    vexa::app::test::PostProject project;
    AppModel& model = project.model;
    model.posts().setPlaceLookup(nullptr);
    seedEveryList(model);
    PublishPost post("Every list", PublishPlatform::youtube, PublishPost::Source::timeline());
    for (size_t i = 0; i < mostClips; i += 2)
        post.chapterTitles[std::to_string(i + 1)] = "Climb " + std::to_string(i);
    post.videoFile = "video.mp4";
    post.renderedFrom = "an older project";
    model.posts().setList({post});
    model.posts().setSelectedPostID(post.id);
    std::printf(
        "%lld rides, %lld activities, %lld photos, %zu clips, %zu sync marks, a post of %zu chapters\n",
        static_cast<long long>(model.rides().size()), static_cast<long long>(model.activities().size()),
        static_cast<long long>(model.photos().size()), model.timeline().size(), model.compareMarks().size(),
        model.timeline().size());

    ContentView window(model, LaunchOptions(QStringList{QStringLiteral("vexa-editor")}));
    window.resize(1280, 760);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    StallWatch stalls;

    std::map<WorkspaceMode, std::vector<double>> switches;
    for (int round = 0; round < 2; ++round)
        for (WorkspaceMode mode : allWorkspaceModes)
            switches[mode].push_back(blockThrough(stalls, [&] { model.setMode(mode); }));
    for (WorkspaceMode mode : allWorkspaceModes)
        print(("switch to " + title(mode).toStdString()).c_str(), switches[mode]);

    model.setMode(WorkspaceMode::publish);
    bench::wait(500);
    auto* publish = window.findChild<PublishView*>();
    if (!publish || !publish->editor() || !publish->editor()->section<ChaptersSection>()) {
        std::printf("the post's chapters are not shown\n");
        return 1;
    }
    ChaptersSection* chapters = publish->editor()->section<ChaptersSection>();
    std::printf("chapters shown: %d\n", chapters->rowCount());
    QLineEdit* title = chapters->editTitle(1);
    if (!title) {
        std::printf("a chapter's title does not open for editing\n");
        return 1;
    }
    std::vector<double> titleKeys;
    for (int i = 0; i < 20; ++i)
        titleKeys.push_back(
            blockThrough(stalls, [&] { QTest::keyClick(title, static_cast<char>('a' + i % 26)); }));
    print("keystroke in a chapter's title", titleKeys);

    TextSection* text = publish->editor()->section<TextSection>();
    text->templateEditor()->setFocus();
    text->templateEditor()->moveCursor(QTextCursor::End);
    std::vector<double> textKeys;
    for (int i = 0; i < 20; ++i)
        textKeys.push_back(blockThrough(
            stalls, [&] { QTest::keyClick(text->templateEditor(), static_cast<char>('a' + i % 26)); }));
    print("keystroke in the post's text", textKeys);

    // A ride's data changing, as each ride's load ends, with Publish shown.
    std::vector<double> loads;
    for (int i = 0; i < 10; ++i) {
        RideItem* ride = model.rides()[i];
        loads.push_back(blockThrough(stalls, [&] { emit ride->rideChanged(); }));
    }
    print("a ride's load landing, Publish shown", loads);

    // Posts have no most of their own: Publish shown over 2,000 of them.
    std::vector<PublishPost> manyPosts{post};
    for (int i = 1; i < 2000; ++i)
        manyPosts.emplace_back("Post " + std::to_string(i), PublishPlatform::instagram,
                               PublishPost::Source::timeline());
    model.setMode(WorkspaceMode::timeline);
    print("2,000 posts set, the sidebar shown",
          {blockThrough(stalls, [&] { model.posts().setList(std::move(manyPosts)); })});
    bench::wait(150);
    print("Publish shown over 2,000 posts",
          {blockThrough(stalls, [&] { model.setMode(WorkspaceMode::publish); })});
    return 0;
}
