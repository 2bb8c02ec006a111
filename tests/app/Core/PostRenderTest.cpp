/*
 * Drives the posts model through whole video renders with a scripted writer in place of the real
 * one, and checks what reaches the disk and the post's record. The fixture seeds one two-second
 * ride and a post that cuts a clip from it, then hands the model the writer. A render started by
 * id runs as a task: the writer fills a working file and reports progress, and the model then
 * moves the file into place and records it. Tests therefore wait for the task list to empty, then
 * drain the queued file writes before they read the disk. Later tests cover the messages of failed
 * renders, the fingerprint that tells an outdated video, and renders cut short by a reload or a
 * new project.
 */
#include "Core/ErrorText.h"
#include "Core/VexaError.h"
#include "app/Core/PostRelocation.h"
#include "app/Core/PostStills.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/PostProject.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"
#include "platform/format/Leftovers.h"
#include "support/CameraClip.h"
#include "support/TestMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

using Source = PublishPost::Source;

// A movie writer that writes a few bytes and reports as scripted; it can be
// told to hold until it is stopped, or to fail.
struct FakeWriter {
    // Shared by the test and the writer it handed over, so flags set later in a test still reach
    // the next render. The tests change the two plain flags between renders, not while the writer
    // is reading them.
    struct Script {
        std::atomic<int> calls = 0;
        bool holdUntilStopped = false;
        bool fail = false;
    };
    // Held by shared pointer because the lambda from writer() keeps its own copy: the script lives
    // as long as either side needs it.
    std::shared_ptr<Script> script = std::make_shared<Script>();

    // Builds the callable the model runs for a render. It captures the script and not the
    // FakeWriter, so the callable does not depend on this object staying alive.
    PostsModel::MovieWriter writer() const {
        return
            [script = script](const BuiltComposition&, const ExportPreset&, const std::filesystem::path& file,
                              std::stop_token stop, const Progress& progress) {
                // Counted before any outcome is chosen, so a failed or stopped call counts as
                // well. A count of 0 thus means the writer was not reached at all.
                ++script->calls;
                // The bytes are written before the failure and stop checks below, so a render that
                // ends badly leaves a partial file behind for the model to clear away.
                std::ofstream(file) << "new movie";
                progress(0.3);
                if (script->fail) throw VexaError::exportFailed("the disk is full");
                // Yields until a stop is requested. Without the hold the loop is skipped, but a
                // stop that has already come is still honoured just below.
                while (script->holdUntilStopped && !stop.stop_requested())
                    std::this_thread::yield();
                if (stop.stop_requested()) {
                    // Sent after the stop was requested: the cancelling test relies on it to show
                    // that a late report does not bring the post's progress row back.
                    progress(0.9); // a late report
                    throw Cancelled();
                }
                progress(1);
            };
    }
};

std::string contents(const QString& file) {
    return readAll(file).toStdString();
}

// One project with one ride and one post, the model's writer replaced by the fake. The post starts
// with a timeline source as a placeholder; SetUp swaps in the clip once its file exists.
struct PostRender : testing::Test {
    PostProject project;
    AppModel& model = project.model;
    FakeWriter fake;
    RideItem* ride = nullptr;
    PublishPost post{"Ride", PublishPlatform::youtube, Source::timeline()};

    void SetUp() override {
        vexa::test::CameraClipOptions options;
        options.duration = 2;
        options.width = 160;
        options.height = 120;
        const auto files = vexa::test::writeCameraClip(project.root.path().toStdString(), options);
        ride = new RideItem(Ride::load(files), &model);
        vexa::app::test::ModelSeed::setRides(model, {ride});
        model.posts().setMovieWriter(fake.writer());
        // The path is the very file the ride was loaded from, which ties the post to its ride; a
        // path of no loaded ride is refused, as the missing sources test shows. The range 0 to 2
        // covers the full two seconds of the clip.
        post.source = Source::clip(files.front().string(), 0, 2);
        model.posts().setList({post});
        model.posts().writePost(post);
    }
    // Asks the model for the folder at each call, so the path follows the folder the model has
    // given the post.
    QString file(const QString& name) { return model.posts().folder(post) + '/' + name; }
    // Starts a render and waits up to 30 seconds for its task to go. True means that it ended, not
    // that it succeeded: a failed render also returns true, so callers look at renderErrors() or
    // the record.
    bool renderToEnd() {
        model.posts().renderVideo(post.id);
        const bool ended = QTest::qWaitFor([&] { return model.posts().renderTasks().empty(); }, 30000);
        drainTasks(); // the post's files, written behind
        return ended;
    }
};

TEST_F(PostRender, ARenderRecordsItsVideoAndFingerprint) {
    ASSERT_TRUE(renderToEnd());
    EXPECT_EQ(fake.script->calls, 1);
    EXPECT_EQ(contents(file("video.mp4")), "new movie");
    // The working file must be gone once the video has its final name.
    EXPECT_FALSE(QFileInfo::exists(file("video.part.mp4")));
    const PublishPost& done = project.post(post.id);
    EXPECT_EQ(done.videoFile, "video.mp4");
    EXPECT_TRUE(done.renderedAt);
    // The stored fingerprint has to equal one worked out now from the unchanged source; this
    // equality is what later marks the video as up to date.
    EXPECT_EQ(done.renderedFrom, *model.posts().sourceFingerprint(done));
    EXPECT_TRUE(model.posts().renderProgress().empty());
    EXPECT_EQ(model.toast(), QStringLiteral("Rendered the YouTube video"));
    EXPECT_TRUE(readAll(file("post.json")).contains("video.mp4"));
}

// The test asks known() and does not call read() or decode() first, so a still can be there only
// if the render itself had kept it by the time its task ended.
TEST_F(PostRender, TheRenderKeepsItsVideosStillBeforeThePostShowsIt) {
    // Replaces the fake with one that writes a real movie, since a still cannot be taken from the
    // few bytes of text the fake leaves.
    model.posts().setMovieWriter(
        [](const BuiltComposition&, const ExportPreset&, const std::filesystem::path& file, std::stop_token,
           const Progress&) { vexa::test::writeTestMovie(file, vexa::test::TestMovie{}); });
    ASSERT_TRUE(renderToEnd());
    const std::optional<QImage> still = PostStills::known(file("video.mp4"));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size(), QSize(320, 240));
}

// The second request comes from renderToEnd() while the first is still listed, with no event loop
// turn in between. It must join or be dropped: the writer is called once.
TEST_F(PostRender, TwoQuickRequestsRenderOnceAndAPostWithoutPresetNotAtAll) {
    model.posts().renderVideo(post.id);
    ASSERT_TRUE(renderToEnd());
    EXPECT_EQ(fake.script->calls, 1);

    PublishPost strava("Strava", PublishPlatform::strava, Source::timeline());
    model.posts().setList({post, strava});
    model.posts().renderVideo(strava.id);
    // Checked straight after the call and without waiting: a platform with no preset must not even
    // start a task or open a progress row.
    EXPECT_TRUE(model.posts().renderTasks().empty());
    EXPECT_FALSE(model.posts().renderProgress().contains(strava.id));
}

TEST_F(PostRender, CancellingKeepsTheOlderVideoAndSaysNothing) {
    ASSERT_TRUE(renderToEnd());
    // Kept as a copy, because the record in the model is what the cancelled render might wrongly
    // change.
    const auto renderedAt = project.post(post.id).renderedAt;
    // Bytes unlike the fake's "new movie", so a replaced video would show in the comparison below.
    writeAll(file("video.mp4"), "old movie");
    fake.script->holdUntilStopped = true;
    model.posts().renderVideo(post.id);
    // The report of 0.3 comes after the writer has put its bytes in the working file. Waiting for
    // it makes sure the cancel meets a render in full course, with a partial file to remove, and
    // not one that has yet to begin.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model.posts().renderProgress().contains(post.id) &&
                   model.posts().renderProgress().at(post.id) == 0.3;
        },
        30000));
    model.posts().cancelRender(post.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.posts().renderTasks().empty(); }, 30000));
    // The task list can be empty while the late 0.9 report still sits in the event queue. It is
    // let through here so that the check for an empty progress map means something.
    QCoreApplication::processEvents(); // any report still queued
    EXPECT_FALSE(QFileInfo::exists(file("video.part.mp4")));
    EXPECT_EQ(contents(file("video.mp4")), "old movie");
    EXPECT_EQ(project.post(post.id).renderedAt, renderedAt);
    EXPECT_TRUE(model.posts().renderErrors().empty());
    EXPECT_TRUE(model.posts().renderProgress().empty());
}

// Two ways to fail, one in the writer and one in the final move, followed by a success. Each
// failure is kept under the post's id and leaves renderedAt unset.
TEST_F(PostRender, FailuresStayUnderThePostAndTheOlderVideoStays) {
    writeAll(file("video.mp4"), "old movie");
    fake.script->fail = true;
    ASSERT_TRUE(renderToEnd());
    EXPECT_EQ(model.posts().renderErrors().at(post.id),
              QStringLiteral("Couldn't render the video: the disk is full"));
    EXPECT_EQ(contents(file("video.mp4")), "old movie");
    EXPECT_FALSE(project.post(post.id).renderedAt);

    // The move over the post's own video fails: the older video and the record stay.
    fake.script->fail = false;
    // With the name recorded, video.mp4 counts as the post's own and the render aims at it instead
    // of picking a free name. Then a folder that is not empty is put in its place, which a file
    // cannot be moved over.
    project.edit(post.id, [](PublishPost& p) { p.videoFile = "video.mp4"; });
    QFile::remove(file("video.mp4"));
    QDir().mkpath(file("video.mp4/kept"));
    ASSERT_TRUE(renderToEnd());
    EXPECT_TRUE(model.posts().renderErrors().contains(post.id));
    EXPECT_TRUE(QFileInfo::exists(file("video.mp4/kept")));
    EXPECT_FALSE(QFileInfo::exists(file("video.part.mp4")));
    EXPECT_FALSE(project.post(post.id).renderedAt);

    // The next render clears the error.
    QDir(file("video.mp4")).removeRecursively();
    // The obstacle is gone and the record still names video.mp4, so the same request now succeeds
    // and takes the old error away.
    ASSERT_TRUE(renderToEnd());
    EXPECT_FALSE(model.posts().renderErrors().contains(post.id));
}

// The render writes under a working name of the editor's own and records a
// free name: a video or a part of the rider's beside the post is never
// removed or replaced; only the post's own video is, by the next render.
TEST_F(PostRender, TheRidersFilesBesideThePostStayAndOnlyItsOwnVideoIsReplaced) {
    const QByteArray video = "the rider's movie", part = "the rider's part", notes = "the rider's notes";
    writeAll(file("video.mp4"), video);
    writeAll(file("video.part.mp4"), part);
    writeAll(file("notes.mp4"), notes);
    // Collects the working name of each render. The name is pushed before the file is written, so
    // the three renders write "movie 1", "movie 2" and "movie 3", and each result can be told from
    // the one before.
    auto writtenTo = std::make_shared<std::vector<std::string>>();
    model.posts().setMovieWriter([writtenTo](const BuiltComposition&, const ExportPreset&,
                                             const std::filesystem::path& file, std::stop_token,
                                             const Progress&) {
        writtenTo->push_back(file.filename().string());
        std::ofstream(file) << "movie " << writtenTo->size();
    });
    struct Case {
        std::optional<std::string> recorded; // the post's record as the render starts
        const char* name;                    // the video it then records
    };
    // The cases run in order and build on each other. First video.mp4 is taken by the rider, so
    // the render gets "video 2.mp4". Then that name is on record and is written over. Last the
    // record names notes.mp4, which is not a render's name, and with the first two taken the
    // result is "video 3.mp4".
    const Case cases[] = {
        {std::nullopt, "video 2.mp4"},
        {"video 2.mp4", "video 2.mp4"}, // its own: replaced
        {"notes.mp4", "video 3.mp4"},   // not a name the render gives
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project.edit(post.id, [&](PublishPost& p) { p.videoFile = c.recorded; });
        ASSERT_TRUE(renderToEnd());
        EXPECT_FALSE(model.posts().renderErrors().contains(post.id));
        EXPECT_EQ(project.post(post.id).videoFile, c.name);
        EXPECT_EQ(contents(file(QString::fromUtf8(c.name))), "movie " + std::to_string(writtenTo->size()));
        // The working name has to be one that the leftover check recognises, so that a file from
        // an interrupted render can be told from the rider's own.
        EXPECT_TRUE(format::isLeftoverName(writtenTo->back())) << writtenTo->back();
    }
    EXPECT_EQ(readAll(file("video.mp4")), video);
    EXPECT_EQ(readAll(file("video.part.mp4")), part);
    EXPECT_EQ(readAll(file("notes.mp4")), notes);
    // Hidden files are listed too, so a working file left behind by one of the three renders would
    // break the exact list below.
    QStringList names = QDir(model.posts().folder(post)).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    EXPECT_EQ(names, QStringList({"notes.mp4", "post.json", "post.txt", "video 2.mp4", "video 3.mp4",
                                  "video.mp4", "video.part.mp4"}));
}

// An export error gives its bare reason here, without the "Export failed: " that describe() puts
// before it. Other exceptions keep their whole text, and an empty reason also drops the colon.
TEST_F(PostRender, AFailureSaysTheRenderFailedAndWhy) {
    struct Case {
        std::function<void()> fail;
        const char* said;
    };
    const Case cases[] = {
        {[] { throw VexaError::exportFailed("write failed"); }, "Couldn't render the video: write failed"},
        {[] { throw std::runtime_error("video.part.mp4: No space left on device"); },
         "Couldn't render the video: video.part.mp4: No space left on device"},
        {[] { throw VexaError::noTelemetry("A has no GPS"); },
         "Couldn't render the video: No GPS telemetry: A has no GPS"},
        {[] { throw VexaError::exportFailed(""); }, "Couldn't render the video"},
    };
    for (const Case& c : cases) {
        model.posts().setMovieWriter([fail = c.fail](const BuiltComposition&, const ExportPreset&,
                                                     const std::filesystem::path&, std::stop_token,
                                                     const Progress&) { fail(); });
        ASSERT_TRUE(renderToEnd());
        EXPECT_EQ(model.posts().renderErrors().at(post.id).toStdString(), c.said);
    }
}

// The load comes right after the request, so the render may or may not have reached the writer.
// The hold keeps it from finishing by itself in the second case; either way nothing may be
// recorded.
TEST_F(PostRender, AReloadStopsARenderAndNothingIsRecorded) {
    fake.script->holdUntilStopped = true;
    model.posts().renderVideo(post.id);
    project.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.posts().renderTasks().empty(); }, 30000));
    EXPECT_FALSE(project.post(post.id).renderedAt);
    EXPECT_FALSE(QFileInfo::exists(file("video.part.mp4")));
}

TEST_F(PostRender, MissingSourcesFailWithSentencesThatSayWhatToDo) {
    const ExportPreset preset = *ExportPreset::named("youtube-1080p");
    // Runs both steps, the call to composition() and the call of what it returns, inside one try,
    // so it does not matter which of them throws. "built" stands for success, which keeps it apart
    // from an exception that has no description.
    auto failure = [&](const Source& source) -> std::string {
        const PublishPost other("Other", PublishPlatform::youtube, source);
        try {
            model.posts().composition(other, preset)({});
        } catch (...) {
            return describe(std::current_exception()).value_or("");
        }
        return "built";
    };
    EXPECT_EQ(failure(Source::clip("/moved/GX010001.MP4", 0, 2)),
              "Export failed: This post's ride isn't in the project any more.");
    EXPECT_EQ(failure(Source::timeline()), "Export failed: The timeline is empty.");
    EXPECT_EQ(failure(Source::compare()), "Export failed: Pick rides A and B in Compare first.");
    // The same ride on both sides is enough to pass the check for picked rides, so the next
    // obstacle, the missing alignment, is the one reported.
    model.setCompareAID(ride->id());
    model.setCompareBID(ride->id());
    EXPECT_EQ(failure(Source::compare()), "Export failed: Mark where the rides line up in Compare first.");
    // The fixture's own clip builds with the same preset, which shows that the refusals above come
    // from the sources and not from the preset.
    EXPECT_EQ(failure(post.source), "built");
}

TEST_F(PostRender, ADamagedRangeIsToldWithThePostsNameAndNothingIsRendered) {
    const std::string path = post.source.path;
    struct Case {
        double start, end;
        QString error;
    };
    const QString inverted = QStringLiteral("The post “Ride” has an empty or inverted range (%1).");
    const QString outside = QStringLiteral("The post “Ride” runs outside its ride (%1 of 0:02.0).");
    // The order of the range matters before its place: 8 to −3 also lies outside the two-second
    // ride but is told as inverted. Equal ends count as empty, and a start that is no number is
    // refused the same way and shown as 0:00.0. Only ranges in good order, such as 1 to 5, are
    // measured against the ride.
    const Case cases[] = {
        {8, -3, inverted.arg(QStringLiteral("0:08.0–−0:03.0"))},
        {1, 1, inverted.arg(QStringLiteral("0:01.0–0:01.0"))},
        {std::nan(""), 1, inverted.arg(QStringLiteral("0:00.0–0:01.0"))},
        {1, 5, outside.arg(QStringLiteral("0:01.0–0:05.0"))},
        {-0.5, 1, outside.arg(QStringLiteral("−0:00.5–0:01.0"))},
    };
    const ExportPreset preset = *ExportPreset::named("youtube-1080p");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        // The copy keeps the id, so renderToEnd(), which asks for post.id, renders the damaged
        // version just put in the list.
        PublishPost damaged = post;
        damaged.source = Source::clip(path, c.start, c.end);
        model.posts().setList({damaged});
        ASSERT_TRUE(renderToEnd());
        // The range is refused while the composition is built, before the writer is called; hence
        // no file and no record.
        EXPECT_EQ(fake.script->calls, 0);
        EXPECT_EQ(model.posts().renderErrors().at(post.id),
                  QStringLiteral("Couldn't render the video: ") + c.error);
        EXPECT_FALSE(model.posts().find(post.id)->videoFile);
        EXPECT_FALSE(model.posts().find(post.id)->renderedAt);
        EXPECT_FALSE(QFileInfo::exists(file("video.mp4")));
        // Building the composition directly must give the same reason, differing only in the
        // opening words.
        try {
            model.posts().composition(damaged, preset)({});
            ADD_FAILURE() << "built";
        } catch (...) {
            EXPECT_EQ(describe(std::current_exception()), "Export failed: " + c.error.toStdString());
        }
    }
}

// compareAlignment() gives back a callable, or an empty one when there is nothing to align from.
// Calling it does the work and may throw, so the tests below check the two steps apart.
TEST_F(PostRender, CompareAlignmentFromMarksAndFromGPS) {
    RideItem* b = new RideItem(gpsRide("B", 60, 10), &model);
    vexa::test::CameraClipOptions withoutFix;
    withoutFix.duration = 2;
    withoutFix.width = 160;
    withoutFix.height = 120;
    withoutFix.recordingNumber = 2;
    withoutFix.gpsFix = 0;
    RideItem* noGPS = new RideItem(
        Ride::load(vexa::test::writeCameraClip(project.root.path().toStdString(), withoutFix)), &model);
    vexa::app::test::ModelSeed::setRides(model, {ride, b, noGPS});
    model.setCompareAID(ride->id());
    model.setCompareBID(b->id());
    model.setCompareSync(RideAlignment::Method::manual);
    EXPECT_FALSE(model.compareAlignment()); // no marks
    ride->setClip({0, 1});
    model.setCompareMarks({SyncMark(10, 12), SyncMark(11, 13)});
    // Marks outside ride A's short clip still set the range: 7 s to 8 s.
    try {
        const RideAlignment alignment = model.compareAlignment()({});
        EXPECT_EQ(alignment.aStart, 7);
        EXPECT_EQ(alignment.aEnd, 8);
    } catch (const VexaError& error) {
        ADD_FAILURE() << error.what();
    }

    // Ride B is now the recording without a GPS fix, and A the one that has it. The message must
    // therefore name the B side, by the name the rider gave it.
    model.setCompareSync(RideAlignment::Method::gps);
    model.setNameB(QStringLiteral("Bob"));
    model.setCompareBID(noGPS->id());
    model.setCompareAID(b->id());
    try {
        model.compareAlignment()({});
        ADD_FAILURE() << "aligned without GPS";
    } catch (...) {
        EXPECT_EQ(describe(std::current_exception()),
                  "No GPS telemetry: Bob has no GPS — switch Sync to Manual marks");
    }
}

// The id and the title may differ without changing the fingerprint, while moving the end from 2 to
// 1.5 must change it. Trimming the ride in Edit leaves it alone, as a clip post carries a range of
// its own.
TEST_F(PostRender, TheFingerprintCoversTheSourceNotTheWords) {
    PublishPost twin = post;
    twin.id = UUID::random();
    twin.titleTemplate = "Something else entirely";
    EXPECT_EQ(*model.posts().sourceFingerprint(twin), *model.posts().sourceFingerprint(post));
    EXPECT_EQ(model.posts().sourceFingerprint(post)->size(), 24u);
    twin.source.end = 1.5;
    EXPECT_NE(*model.posts().sourceFingerprint(twin), *model.posts().sourceFingerprint(post));
    const std::string untrimmed = *model.posts().sourceFingerprint(post);
    ride->setClip({0.5, 1}); // the Edit In–Out is not the clip post's range
    EXPECT_EQ(*model.posts().sourceFingerprint(post), untrimmed);

    // A number JSON cannot hold still leaves the rest of the project in the fingerprint.
    PublishPost timeline("T", PublishPlatform::youtube, Source::timeline());
    model.setStartFade(std::numeric_limits<double>::quiet_NaN());
    // Taken after the fade was set to a value that is no number, so a difference below can come
    // only from the end fade. Were the project dropped from the fingerprint on such a value, both
    // would be equal.
    const std::string before = *model.posts().sourceFingerprint(timeline);
    model.setEndFade(2);
    EXPECT_NE(*model.posts().sourceFingerprint(timeline), before);
}

// A fingerprint encodes the whole project: the rendered videos are checked
// once per change of what they show, all at once, never at a keystroke in a
// post's words; an edit made as a render starts is not what it records.
TEST_F(PostRender, RenderedVideosAreCheckedWhenWhatTheyShowChangesNotAtEachKeystroke) {
    PostsModel& posts = model.posts();
    PublishPost other("Other", PublishPlatform::instagram, Source::clip(post.source.path, 0, 1));
    posts.setList({post, other});
    const auto settle = [&] { return QTest::qWaitFor([&] { return posts.isSettled(); }, 5000); };
    posts.renderVideo(post.id);
    model.setEndFade(1); // as the render starts: not what its video shows
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts.renderTasks().empty(); }, 30000));
    ASSERT_TRUE(settle());
    // The recorded fingerprint belongs to the project as it was when the render was asked for. The
    // end fade came after, so the fresh video is already out of date and has to be rendered again.
    EXPECT_TRUE(posts.isOutOfDate(project.post(post.id)));
    ASSERT_TRUE(renderToEnd());
    posts.renderVideo(other.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts.renderTasks().empty(); }, 30000));
    ASSERT_TRUE(settle());
    for (const UUID& id : {post.id, other.id})
        EXPECT_FALSE(posts.isOutOfDate(project.post(id)));

    // Counted once everything has settled. The five keystrokes that follow must add nothing to it,
    // and the model must still be settled without any waiting.
    const int checks = posts.videoChecks();
    for (char key : std::string("words"))
        posts.change(post.id, [&](PublishPost& p) { p.titleTemplate += key; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(posts.isSettled());
    EXPECT_EQ(posts.videoChecks(), checks);

    model.setStartFade(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts.isOutOfDate(project.post(post.id)); }, 5000));
    // Needs no wait of its own: one check covers both posts and gives their results together,
    // which is why the count rises by 1 and not by 2.
    EXPECT_TRUE(posts.isOutOfDate(project.post(other.id)));
    EXPECT_EQ(posts.videoChecks(), checks + 1);
}

} // namespace

namespace {

TEST_F(PostRender, ANewProjectStopsARenderWithoutLeavingItsRowBehind) {
    fake.script->holdUntilStopped = true;
    model.posts().renderVideo(post.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.posts().renderProgress().contains(post.id); }, 30000));
    // Taken before the new project replaces the rides. The old RideItem is not used again
    // afterwards; a new one is made from this data further down.
    const auto rideData = ride->ride();
    model.newProject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.posts().renderTasks().empty(); }, 30000));
    drainTasks();
    EXPECT_TRUE(model.posts().renderProgress().empty());

    // The project again: its post renders as before.
    fake.script->holdUntilStopped = false;
    // Pointing the model at the project file brings the post back from the post.json that SetUp
    // had written. The ride is seeded by hand so that the clip has its source again.
    model.setProjectURL(project.projectFile());
    drainTasks();
    ASSERT_TRUE(model.posts().find(post.id));
    vexa::app::test::ModelSeed::setRides(model, {new RideItem(rideData, &model)});
    ASSERT_TRUE(renderToEnd());
    EXPECT_EQ(project.post(post.id).videoFile, "video.mp4");
}

// The media copy stamps anew only a video that is still the one it found: a
// video rendered again while the copy ran keeps the stamp of that render.
TEST_F(PostRender, TheCopyStampsOnlyTheVideoItFound) {
    PostsModel& posts = model.posts();
    const PublishPost::Source original = post.source;
    const std::string copy = (project.root.path() + QStringLiteral("/Trip/media/clip.mp4")).toStdString();
    // Each pass first puts back the original source and a matching fingerprint, because the pass
    // before has moved the one and replaced the other.
    for (const bool renderedAgain : {false, true}) {
        posts.change(post.id, [&](PublishPost& p) {
            p.source = original;
            p.videoFile = "video.mp4";
            p.renderedFrom = posts.sourceFingerprint(p);
        });
        // Three steps in a fixed order: the map from old to new paths, the new stamps worked out
        // on a document taken now, and the change to the posts. A post may be changed between the
        // last two, which the next lines try out.
        const PostRelocation relocation = posts.relocation({{original.path, copy}});
        const auto stamps = relocation.stamps(model.makeDocument(false));
        ASSERT_TRUE(stamps.videos.contains(post.id)) << renderedAgain;
        if (renderedAgain) posts.change(post.id, [](PublishPost& p) { p.renderedFrom = "rendered again"; });
        posts.relocate(relocation, stamps);
        const PublishPost& moved = project.post(post.id);
        EXPECT_EQ(moved.source.path, copy) << renderedAgain;
        // The path follows the copy in both passes. The stamp is replaced only if it is still the
        // one the relocation started from; otherwise "rendered again" has to survive.
        EXPECT_EQ(moved.renderedFrom, renderedAgain ? "rendered again" : stamps.videos.at(post.id))
            << renderedAgain;
    }
}

TEST_F(PostRender, WhileTheProjectOpensTheFingerprintIsUnknown) {
    ASSERT_TRUE(model.posts().sourceFingerprint(post));
    bool opened = false;
    model.open(model.makeDocument(false), project.projectFile(), [&] { opened = true; });
    ASSERT_TRUE(model.isOpening());
    // Empty means unknown, not different. While the project is opening there is no complete state
    // to compare with, and the value returns once the callback has run.
    EXPECT_FALSE(model.posts().sourceFingerprint(post));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 30000));
    EXPECT_TRUE(model.posts().sourceFingerprint(post));
}

} // namespace
