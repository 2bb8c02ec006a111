/*
 * Exports a generated fifty-frame clip through ExportSession and checks the written movie, the
 * progress reports and what remains on disk after a cancel or a failure. The fixture writes the
 * clip once for the suite, and settings() builds a composition from it around a compositor type
 * given as template argument, so each test picks normal drawing, a throw while drawing or a throw
 * on creation. Output goes to a folder belonging to the single test, where counting the entries
 * shows whether partial files were left behind. Successful exports are judged by probing the
 * finished file.
 */
#include "platform/image/Scaling.h"
#include "platform/media/Asset.h"
#include "platform/media/Compositor.h"
#include "platform/media/ExportSession.h"
#include "platform/media/MediaError.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/MovieProbe.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <sys/resource.h>

using namespace vexa;
using namespace vexa::media;

namespace {

// Shows track 1's frame as it is.
class PassThrough : public Compositor {
  public:
    std::shared_ptr<const image::Image> render(const CompositionRequest& request) override {
        auto frame = request.sourceFrame(1);
        // An instant without a frame on track 1 gives a new image of the render size, so the
        // caller gets no null picture.
        if (!frame)
            return std::make_shared<image::Image>(request.renderSize.width, request.renderSize.height);
        return frame;
    }
};

// Fails on the frame at `failAt`.
class Failing : public PassThrough {
  public:
    std::shared_ptr<const image::Image> render(const CompositionRequest& request) override {
        // 2/5 s is 0.4 s, the frame with index 10 at 25 frames a second, so the failure falls
        // inside the export and not on its first frame.
        if (request.compositionTime == MediaTime{2, 5})
            throw std::runtime_error("the overlay could not be drawn");
        return PassThrough::render(request);
    }
};

// A compositor that cannot be made.
class Unavailable : public PassThrough {
  public:
    // The throw comes out of the factory that settings() hands to VideoComposition, so the export
    // fails before there is a compositor to call.
    Unavailable() { throw std::runtime_error("no compositor today"); }
};

// Files this process writes stop growing at `bytes` while it lives, as on a full disk.
class FileSizeLimit {
  public:
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the export can report.
    explicit FileSizeLimit(rlim_t bytes) : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        // Only the soft limit is lowered, and never raised above the saved one. The hard limit
        // stays as it was, because an unprivileged process could not raise it again in the
        // destructor.
        limit.rlim_cur = std::min(bytes, saved_.rlim_cur);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal handler does, so no write can meet the small limit
        // while the signal's earlier action is in force.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another object
    // still needs them lowered.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previous_)(int);
};

size_t fileCount(const std::filesystem::path& folder) {
    // The empty braces become a default-constructed directory_iterator, which is the end iterator.
    // Subfolders count as one entry and are not entered.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// The source clip is shared by the whole suite and must only be read by the tests, while `folder`
// is new for each test.
class ExportSessionTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        sources = new test::TemporaryFolder();
        movie = sources->path() / "clip.mp4";
        test::TestMovie clip;
        clip.frameCount = 50;
        clip.audio = true;
        test::writeTestMovie(movie, clip);
    }
    static void TearDownTestSuite() { delete sources; }

    // The clip's picture and sound from time zero, drawn by `compositor`.
    template <typename C> static ExportSession::Settings settings(bool withSound = true) {
        const auto asset = Asset::open(movie);
        auto composition = std::make_shared<Composition>();
        const auto video = *asset->firstTrack(MediaType::video);
        composition->addTrack(MediaType::video)
            .insertTimeRange(video.timeRange, movie, video.trackID, MediaTime::zero());
        if (withSound) {
            const auto audio = *asset->firstTrack(MediaType::audio);
            composition->addTrack(MediaType::audio)
                .insertTimeRange(audio.timeRange, movie, audio.trackID, MediaTime::zero());
        }
        // The instruction requires track 1, the video track added first above, and PassThrough
        // asks for that same number. Adding the sound first would break the match.
        auto instruction = std::make_shared<VideoInstruction>(
            TimeRange{MediaTime::zero(), composition->duration()}, std::vector<int32_t>{1});
        auto videoComposition = std::make_shared<VideoComposition>(
            RenderSize{320, 240}, MediaTime{1, 25},
            std::vector<std::shared_ptr<const VideoInstruction>>{instruction},
            [] { return std::make_unique<C>(); });
        // The duration of 2 s at 1/25 s a frame gives the 50 frames that the tests count on.
        return {.composition = composition,
                .videoComposition = videoComposition,
                .duration = MediaTime{2, 1},
                .video = {.bitrate = 800'000, .preset = "veryfast"}};
    }

    // A pointer lets the suite's set-up and tear-down decide when the folder exists, instead of
    // program start and exit.
    static inline test::TemporaryFolder* sources = nullptr;
    static inline std::filesystem::path movie;
    test::TemporaryFolder folder;
};

} // namespace

TEST_F(ExportSessionTest, WritesEveryFrameInOrderWithSoundAndProgress) {
    const auto file = folder / "export.mp4";
    // The export has to replace a file that is already there, not just create a new one.
    std::ofstream(file) << "an earlier export";
    std::vector<double> reported;
    ExportSession session(settings<PassThrough>());
    EXPECT_EQ(session.frameCount(), 50);
    session.run(file, {}, [&](double p) { reported.push_back(p); });

    // Fifty frames give 51 reports: the last one is exactly 1.0, and none is lower than the one
    // before it.
    ASSERT_EQ(reported.size(), 51u);
    EXPECT_GT(reported.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), 1.0);
    // One entry means the new movie took the earlier file's place and no temporary file stayed
    // beside it.
    EXPECT_EQ(fileCount(folder.path()), 1u);

    const auto probed = test::probeMovie(file);
    ASSERT_TRUE(probed.video);
    EXPECT_TRUE(probed.indexAtFront);
    EXPECT_EQ(probed.video->codec, "h264");
    EXPECT_EQ(probed.video->profile, 100);
    EXPECT_EQ(probed.video->matrix, 1); // BT.709
    EXPECT_NEAR(probed.video->durationSeconds, 2.0, 0.001);
    // The indices are compared as a full list from 0 to 49, so a dropped, repeated or swapped
    // frame fails even where the frame count would still be right.
    std::vector<int> expected(50);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(probed.video->drawnIndices, expected);
    ASSERT_FALSE(probed.video->keyFrames.empty());
    EXPECT_EQ(probed.video->keyFrames.front(), 0);
    for (size_t i = 1; i < probed.video->keyFrames.size(); ++i)
        EXPECT_LE(probed.video->keyFrames[i] - probed.video->keyFrames[i - 1], 50);
    ASSERT_TRUE(probed.audio);
    EXPECT_EQ(probed.audio->codec, "aac");
    EXPECT_EQ(probed.audio->sampleRate, 48000);
    EXPECT_EQ(probed.audio->channels, 2);
    // Sound gets a wider tolerance than the picture because AAC codes blocks of 1024 samples,
    // about 21 ms at 48 kHz, so its length seldom matches exactly.
    EXPECT_NEAR(probed.audio->durationSeconds, 2.0, 0.05);
    // A sine of amplitude 0.5 has an RMS of about 0.354, so silence or sound at half the level
    // falls outside the tolerance.
    EXPECT_NEAR(probed.audio->rms, 0.5 / std::sqrt(2.0), 0.05); // the clip's 0.5 sine
}

TEST_F(ExportSessionTest, CancellingLeavesNoFileAndKeepsTheEarlierOne) {
    const auto file = folder / "export.mp4";
    std::ofstream(file) << "an earlier export";
    std::stop_source stop;
    double last = 0;
    ExportSession session(settings<PassThrough>());
    EXPECT_THROW(session.run(file, stop.get_token(),
                             [&](double p) {
                                 last = p;
                                 // Stopping from inside the progress callback puts the cancel part
                                 // way through the export without a second thread or a timer.
                                 // Later calls to request_stop() have no effect.
                                 if (p >= 0.3) stop.request_stop();
                             }),
                 ExportCancelled);
    EXPECT_LT(last, 1.0);
    EXPECT_EQ(test::readFile<std::string>(file), "an earlier export");
    EXPECT_EQ(fileCount(folder.path()), 1u);
}

// Both the time of the frame and the compositor's own message must survive into the MediaError.
TEST_F(ExportSessionTest, FailingCompositorFailsTheExportNamingTheFrame) {
    const auto file = folder / "export.mp4";
    ExportSession session(settings<Failing>());
    try {
        session.run(file);
        FAIL() << "the compositor failed";
    } catch (const MediaError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("Drawing the frame at 0.400 s failed for"), std::string::npos) << message;
        EXPECT_NE(message.find("the overlay could not be drawn"), std::string::npos) << message;
    }
    EXPECT_EQ(fileCount(folder.path()), 0u);
}

TEST_F(ExportSessionTest, AFailureNamesTheStageThatFailed) {
    // Runs one export and returns the stage of its failure, or an empty optional if it succeeds,
    // which then fails the comparison. Exceptions of another type escape and fail the test.
    const auto stageOf = [&](ExportSession::Settings s, const std::filesystem::path& file) {
        try {
            ExportSession(std::move(s)).run(file);
        } catch (const ExportFailure& failure) {
            EXPECT_NE(std::string(failure.what()), "");
            EXPECT_TRUE(failure.cause());
            // Unwinding has destroyed the temporary session before this handler runs, so the count
            // sees the folder after its clean-up. An empty folder also lets the next case use the
            // same name.
            EXPECT_EQ(fileCount(folder.path()), 0u) << failure.what();
            return std::optional(failure.stage());
        }
        return std::optional<ExportStage>();
    };
    EXPECT_EQ(stageOf(settings<Unavailable>(), folder / "a.mp4"), ExportStage::startingReader);
    EXPECT_EQ(stageOf(settings<Failing>(), folder / "a.mp4"), ExportStage::reading);
    EXPECT_EQ(stageOf(settings<PassThrough>(), folder / "no such folder" / "a.mp4"),
              ExportStage::startingWriter);
    // Two seconds at 800 kbit/s come to about 200 kB, so 16 KiB runs out during the export. The
    // limit covers the whole process until the test ends, which is why this case comes last.
    const FileSizeLimit fullDisk(16 * 1024);
    EXPECT_EQ(stageOf(settings<PassThrough>(), folder / "a.mp4"), ExportStage::writing);
}

TEST_F(ExportSessionTest, NoSoundTracksGiveAMovieWithoutSound) {
    const auto file = folder / "silent.mov";
    auto s = settings<PassThrough>(false);
    // The session's own duration cuts the export short: 1 s of the 2 s composition gives 25
    // frames.
    s.duration = MediaTime{1, 1};
    ExportSession(s).run(file);
    const auto probed = test::probeMovie(file);
    EXPECT_FALSE(probed.audio);
    ASSERT_TRUE(probed.video);
    EXPECT_EQ(probed.video->frameCount, 25);

    // With no frames to draw, the export still completes, and its only report is the final 1.0.
    s.duration = MediaTime::zero();
    std::vector<double> reported;
    ExportSession(s).run(folder / "empty.mp4", {}, [&](double p) { reported.push_back(p); });
    EXPECT_EQ(reported, std::vector<double>{1.0});
}
