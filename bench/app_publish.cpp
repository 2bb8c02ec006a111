// Publish workspace figures: selecting another post (editor and panel made
// anew) among 30 posts, a keystroke in the text template of a YouTube timeline
// post with 100 clips and a 5,000-character text (resolve, counts, fold), the
// still of a rendered 4K video after selecting its post, and the main
// thread's longest wait through all of it. Targets: switch p95 under 50 ms,
// keystroke under 16 ms (also in the notes of that post given 1,000 links of
// the longest labels), still within 300 ms, no wait over 50 ms. Also shown:
// the first still of a 4K video no render kept, which decodes a key frame.

#include "Core/CountCap.h"
#include "Core/TextCap.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/PostStills.h"
#include "app/Core/RideItem.h"
#include "app/Publish/CopyableText.h"
#include "app/Publish/PostEditor.h"
#include "app/Publish/PostPanel.h"
#include "app/Publish/PostPreview.h"
#include "app/Publish/PublishView.h"
#include "app/Publish/TextSection.h"
#include "app/Style/WholeTextEdit.h"
#include "app/Window/VexaEditorApp.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/PostProject.h"
#include "bench/support/AppBench.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace vexa;
using namespace vexa::app;
using bench::msSince;
using bench::StallWatch;

namespace {

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

void print(const char* what, const std::vector<double>& ms, double target) {
    std::printf("%-34s median %7.2f ms  p95 %7.2f ms  max %7.2f ms  (target %.0f ms)\n", what,
                percentile(ms, 0.5), percentile(ms, 0.95), *std::max_element(ms.begin(), ms.end()), target);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Stills kept by an earlier run would hide the work measured here.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    QApplication application(argc, argv);
    vexa::app::prepareApplication(application);
    std::printf("app_publish: %u hardware threads\n", std::thread::hardware_concurrency());

    app::test::PostProject project;
    AppModel& model = project.model;
    model.posts().setPlaceLookup(nullptr);
    model.settings().setProjectsFolder(project.root.path());
    auto* ride = new RideItem(app::test::gpsRide("Long", 6000, 12), &model);
    vexa::app::test::ModelSeed::setRides(model, {ride});
    std::vector<TimelineClip> clips;
    for (int i = 0; i < 100; ++i) {
        TimelineClip clip;
        clip.id = UUID::random();
        clip.sourceID = ride->id();
        clip.start = i * 50.0;
        clip.end = i * 50.0 + 30;
        clips.push_back(clip);
    }
    vexa::app::test::ModelSeed::setTimeline(model, clips);

    std::vector<PublishPost> posts;
    for (int i = 0; i < 30; ++i)
        posts.emplace_back("Post " + std::to_string(i), allPublishPlatforms[static_cast<size_t>(i) % 5],
                           PublishPost::Source::timeline());
    posts.front().textTemplate =
        info(PublishPlatform::youtube).defaultTextTemplate + "\n" + std::string(4400, 'x');
    model.posts().setList(posts);

    PublishView view(model.posts());
    view.resize(1600, 1000);
    view.show();
    QTest::qWait(50);
    StallWatch stalls;

    std::vector<double> switches;
    for (int i = 0; i < 100; ++i) {
        stalls.settle();
        QElapsedTimer timer;
        timer.start();
        model.posts().setSelectedPostID(posts[static_cast<size_t>(i * 7) % posts.size()].id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Put in place on a later turn of the loop, then laid out and drawn.
        while (!view.editor()->isVisible())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        switches.push_back(msSince(timer));
    }
    print("select another post", switches, 50);

    model.posts().setSelectedPostID(posts.front().id);
    QCoreApplication::processEvents();
    TextSection* text = view.editor()->section<TextSection>();
    std::printf("youtube timeline post: %zu clips, finished text %lld characters\n", model.timeline().size(),
                static_cast<long long>(text->templateEditor()->toPlainText().size()));
    text->templateEditor()->setFocus();
    text->templateEditor()->moveCursor(QTextCursor::End);
    std::vector<double> keys;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(text->templateEditor(), static_cast<char>('a' + i % 26));
        QCoreApplication::processEvents(); // the redraw
        keys.push_back(msSince(timer));
    }
    print("keystroke in the text template", keys, 16);

    // A post of the most links, each label of the most a label takes (10 MB):
    // a keystroke in its notes costs the notes, not the links.
    project.edit(posts.front().id, [](PublishPost& p) {
        for (size_t i = 0; i < mostPostEntries; ++i) {
            std::string label = "Route " + std::to_string(i) + " ";
            label.resize(longestLine, 'x');
            p.links.emplace_back(label, "https://example.com/" + std::to_string(i));
        }
    });
    // Giving the post its links in one edit is the benchmark's own wait, no
    // rider's action (showing such a post is a row of the largest files'
    // benchmark); what the views do on the turns after counts.
    stalls.skip();
    // The finished text of those links, megabytes, is filled in and laid into
    // a document behind the main thread, then shown in the editor's text box.
    {
        const double before = stalls.longest;
        stalls.longest = 0;
        QElapsedTimer filling;
        filling.start();
        const CopyableText* finished = view.editor()->section<TextSection>()->finished();
        const bool shown =
            vexa::bench::runUntil([&] { return finished->box()->document()->characterCount() > 1'000'000; },
                                  30'000, "the finished text of 1,000 links");
        vexa::bench::wait(200); // what the box does on the turns after
        if (shown)
            std::printf("%-34s %7.2f ms  (longest main-thread wait %.2f ms, target 50 ms)\n",
                        "finished text of 1,000 links shown", msSince(filling), stalls.longest);
        stalls.longest = std::max(before, stalls.longest);
    }
    auto* notes = view.editor()->findChild<QPlainTextEdit*>(QStringLiteral("notes"));
    notes->setFocus();
    std::vector<double> noteKeys;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(notes, static_cast<char>('a' + i % 26));
        QCoreApplication::processEvents(); // the redraw
        noteKeys.push_back(msSince(timer));
    }
    print("keystroke in notes, 1,000 links", noteKeys, 16);
    project.edit(posts.front().id, [](PublishPost& p) { p.links.clear(); });
    stalls.skip();
    QCoreApplication::processEvents();

    // A rendered 4K video: the render keeps its still as its last step, off
    // the main thread, before its post is shown.
    const UUID rendered = posts[1].id;
    const double beforeMovie = stalls.longest;
    const QString folder = model.posts().folder(posts[1]);
    QDir().mkpath(folder);
    vexa::test::TestMovie movie;
    movie.width = 3840;
    movie.height = 2160;
    movie.frameCount = 75;
    movie.detailed = true;
    movie.keyframeInterval = 25; // a key frame a second, as cameras write
    const QString video = folder + QStringLiteral("/video.mp4");
    vexa::test::writeTestMovie(video.toStdString(), movie);
    QElapsedTimer renderStep;
    renderStep.start();
    std::thread([&] { PostStills::read(video); }).join();
    std::printf("%-34s %7.2f ms  (in the render's task)\n", "the render keeping its still",
                msSince(renderStep));
    project.edit(rendered, [](PublishPost& p) { p.videoFile = "video.mp4"; });
    QCoreApplication::processEvents();
    stalls.longest = 0; // writing the movie is the benchmark's own wait

    // Selecting the post until its still shows.
    auto showStill = [&](const UUID& id) -> std::optional<double> {
        stalls.settle();
        model.posts().setSelectedPostID(posts[2].id);
        QCoreApplication::processEvents();
        stalls.settle();
        QElapsedTimer timer;
        timer.start();
        model.posts().setSelectedPostID(id);
        PostPreview* preview = view.panel()->preview();
        if (!QTest::qWaitFor([&] { return preview->thumbnail()->hasStill(); }, 5000)) return std::nullopt;
        return msSince(timer);
    };
    std::vector<double> stills;
    for (int i = 0; i < 10; ++i)
        if (const auto shown = showStill(rendered)) stills.push_back(*shown);
    if (!stills.empty()) print("still of a rendered 4K video", stills, 300);

    // A 4K video this run has not read and no render kept (say one copied
    // in): decoded once, off the main thread, then kept like the others.
    const UUID copied = posts[3].id;
    const QString copiedFolder = model.posts().folder(posts[3]);
    QDir().mkpath(copiedFolder);
    QFile::copy(video, copiedFolder + QStringLiteral("/video.mp4"));
    stalls.skip(); // copying the movie is the benchmark's own wait
    project.edit(copied, [](PublishPost& p) { p.videoFile = "video.mp4"; });
    QCoreApplication::processEvents();
    if (const auto first = showStill(copied))
        std::printf("%-34s %7.2f ms  (a key frame decoded)\n", "first still of an unseen 4K video", *first);
    std::vector<double> decodes;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        std::thread([&] { PostStills::decode(video); }).join();
        decodes.push_back(msSince(timer));
    }
    print("  decoding a 4K key frame alone", decodes, 300);
    std::printf("%-34s %7.2f ms  (target 50 ms)\n", "longest main-thread wait",
                std::max(beforeMovie, stalls.longest));
    return 0;
}
