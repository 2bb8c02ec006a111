// Posts in the project: loading 300 post folders until they are listed (p95
// under 50 ms); the source fingerprint of a timeline post over 50 rides and
// 200 clips, taken at every redraw (under 5 ms); the facts refresh of a
// six-hour ride and the render of a 1080p camera clip post (VEXA_BENCH_MINUTES
// long; 10 for the figure the target names) with the main thread's longest
// wait through each (under 50 ms); and that render beside Exporter::exportMovie
// of the same composition alone (at most 1.05 times as long); and a stored
// post whose every field is one word of a megabyte, read and shown (under 1 s).

#include "Project/Ride.h"
#include "Render/Exporter.h"
#include "app/Core/AppModel.h"
#include "app/Core/RideItem.h"
#include "app/Publish/PostList.h"
#include "app/Publish/PublishView.h"
#include "app/Window/VexaEditorApp.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/PostProject.h"
#include "bench/support/AppBench.h"
#include "bench/support/BenchFootage.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace vexa;
using namespace vexa::app;
using vexa::bench::msSince;

namespace {

void print(const char* what, std::vector<double> ms, double target) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.2f ms  p95 %8.2f ms  (target %.0f ms)\n", what, ms[ms.size() / 2],
                vexa::bench::percentile95(ms), target);
}

void loadingPosts() {
    app::test::PostProject project;
    AppModel& model = project.model;
    for (int i = 0; i < 300; ++i) {
        PublishPost post("Post " + std::to_string(i), allPublishPlatforms[static_cast<size_t>(i) % 5],
                         PublishPost::Source::timeline());
        post.hashtags = {"#enduro", "#mtb", "#ride"};
        model.posts().writePost(post);
    }
    // Those writes are the benchmark's own: done before the first take,
    // which would otherwise wait for them in the load's flush.
    model.posts().flush();
    // The reading runs in a task: each take lasts until the list holds every post.
    std::vector<double> loads;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        model.posts().loadPosts();
        if (!vexa::bench::runUntil([&] { return model.posts().list().size() == 300; }, 60'000, "the posts"))
            return;
        loads.push_back(msSince(timer));
    }
    std::printf("loaded %zu posts\n", model.posts().list().size());
    print("300 posts loaded until listed", loads, 50);
}

void showingAPostOfHugeWords() {
    app::test::PostProject project;
    AppModel& model = project.model;
    model.posts().setPlaceLookup(nullptr);
    model.posts().writePost(app::test::postOfHugeWords());
    QElapsedTimer timer;
    timer.start();
    model.posts().loadPosts();
    vexa::bench::runUntil([&] { return !model.posts().list().empty(); }, 60'000, "the post");
    PublishView view(model.posts());
    view.resize(1200, 800);
    view.show();
    view.postList()->list()->setCurrentRow(0);
    view.grab();
    std::printf("%-44s %8.2f ms (target 1000 ms)\n", "a post of megabyte words read and shown",
                msSince(timer));
}

void fingerprints() {
    app::test::PostProject project;
    AppModel& model = project.model;
    QList<RideItem*> rides;
    for (int i = 0; i < 50; ++i)
        rides << new RideItem(app::test::paperRide("Ride " + std::to_string(i), 600), &model);
    vexa::app::test::ModelSeed::setRides(model, rides);
    std::vector<TimelineClip> clips;
    for (int i = 0; i < 200; ++i) {
        TimelineClip clip;
        clip.id = UUID::random();
        clip.sourceID = rides[i % 50]->id();
        clip.start = (i / 50) * 100.0;
        clip.end = clip.start + 42.5;
        clips.push_back(clip);
    }
    vexa::app::test::ModelSeed::setTimeline(model, clips);
    const PublishPost post("Montage", PublishPlatform::youtube, PublishPost::Source::timeline());
    std::vector<double> takes;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<std::string> fingerprint = model.posts().sourceFingerprint(post);
        takes.push_back(msSince(timer));
        if (!fingerprint) std::printf("no fingerprint\n");
    }
    print("sourceFingerprint, 50 rides and 200 clips", takes, 5);
}

void factsOfALongRide() {
    app::test::PostProject project;
    AppModel& model = project.model;
    model.posts().setPlaceLookup(nullptr);
    auto* ride = new RideItem(app::test::gpsRide("Six hours", 6 * 3600, 12), &model);
    vexa::app::test::ModelSeed::setRides(model, {ride});
    TimelineClip clip;
    clip.id = UUID::random();
    clip.sourceID = ride->id();
    clip.end = 6 * 3600;
    vexa::app::test::ModelSeed::setTimeline(model, {clip});
    const PublishPost post("Long day", PublishPlatform::strava, PublishPost::Source::timeline());
    model.posts().setList({post});
    vexa::bench::StallWatch stalls;
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    model.posts().refreshFacts(post.id, [&] { done = true; });
    vexa::bench::runUntil([&] { return done; }, 120'000, "the facts");
    std::printf("%-44s %8.2f ms; longest main-thread wait %.2f ms (target 50 ms)\n",
                "facts refresh of a six-hour ride", msSince(timer), stalls.longest);
}

void renderOfAClip() {
    app::test::PostProject project;
    AppModel& model = project.model;
    const double minutes = vexa::bench::footageMinutes();
    const vexa::test::TemporaryFolder footage;
    const auto files = vexa::test::writeCameraClip(footage.path(), vexa::bench::footageOptions(minutes));
    auto* ride = new RideItem(Ride::load(files), &model);
    vexa::app::test::ModelSeed::setRides(model, {ride});
    PublishPost post("Clip", PublishPlatform::youtube,
                     PublishPost::Source::clip(files.front().string(), 0, ride->ride()->duration()));
    model.posts().setList({post});
    const ExportPreset preset = *post.preset();

    // The same composition written alone, first.
    QElapsedTimer alone;
    alone.start();
    const BuiltComposition built = model.posts().composition(post, preset)({});
    Exporter::exportMovie(built, preset, project.root.path().toStdString() + "/alone.mp4");
    const double aloneMs = msSince(alone);

    vexa::bench::StallWatch stalls;
    QElapsedTimer render;
    render.start();
    model.posts().renderVideo(post.id);
    vexa::bench::runUntil([&] { return model.posts().renderTasks().empty(); }, 3'600'000, "the render");
    const double renderMs = msSince(render);
    std::printf("render of a %.1f-minute 1080p clip post: %.0f ms, exportMovie alone %.0f ms: %.3f times "
                "(target at most 1.05); longest main-thread wait %.2f ms (target 50 ms)%s\n",
                minutes, renderMs, aloneMs, renderMs / aloneMs, stalls.longest,
                project.post(post.id).videoFile ? "" : " — no video recorded");
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is known
    std::printf("app_posts: %u hardware threads\n", std::thread::hardware_concurrency());
    loadingPosts();
    showingAPostOfHugeWords();
    fingerprints();
    factsOfALongRide();
    renderOfAClip();
    return 0;
}
