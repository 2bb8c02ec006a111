/*
 * Runs whole exports of a small generated ride and probes the written movies, then checks how
 * failures are turned into VexaError. The fixture writes the source movie once, and built() wraps
 * it in a composition whose compositor type the test picks, so a test can make a chosen stage of
 * the export fail. The export tests also look at the output folder afterwards, because a failed or
 * cancelled export must leave neither a partial file nor a damaged earlier movie. The last two
 * tests need no movie and call the Exporter's helpers directly.
 */
#include "Render/Exporter.h"

#include "Core/Job.h"
#include "Core/VexaError.h"
#include "Render/OverlayCompositor.h"
#include "Render/OverlayInstruction.h"
#include "platform/media/Asset.h"
#include "platform/media/ExportSession.h"
#include "platform/media/MediaError.h"
#include "support/Fixtures.h"
#include "support/MovieProbe.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using media::MediaTime;

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Counts the entries directly inside the folder. The tests use it to notice a temporary file left
// beside the movie, which checking the movie's own path would miss.
size_t fileCount(const std::filesystem::path& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A compositor that fails on its fifth frame.
class FailingCompositor : public media::Compositor {
  public:
    std::shared_ptr<const image::Image> render(const media::CompositionRequest& request) override {
        // Four frames get through first, so the export is already under way when it fails. The
        // text has to come back in the message of the VexaError.
        if (++frames_ == 5) throw std::runtime_error("the overlay could not be drawn");
        return inner_.render(request);
    }

  private:
    OverlayCompositor inner_;
    int frames_ = 0;
};

// A compositor that cannot be made, failing without a word.
class Unavailable : public media::Compositor {
  public:
    // built() passes a factory, not a finished compositor, so this throws only when the export
    // makes its compositor. That is why the failure is expected as one of starting the reader.
    Unavailable() { throw std::runtime_error(""); }
    std::shared_ptr<const image::Image> render(const media::CompositionRequest&) override { return {}; }
};

// A compositor that loses its frames with something that is not even an exception type.
class LosingFrames : public media::Compositor {
  public:
    // Does not derive from std::exception, so a handler for that type would miss it and there is
    // no text to read from it.
    struct Lost {};
    std::shared_ptr<const image::Image> render(const media::CompositionRequest&) override { throw Lost{}; }
};

class ExporterTest : public testing::Test {
  protected:
    // Runs once for the suite, so the tests share this movie and must only read it. Its 64 frames
    // last 2.56 s at the 25 fps that built() exports.
    static void SetUpTestSuite() {
        sources = new test::TemporaryFolder();
        movie = sources->path() / "ride.mp4";
        test::TestMovie clip;
        clip.width = 160;
        clip.height = 90;
        clip.frameCount = 64;
        clip.audio = true;
        test::writeTestMovie(movie, clip);
    }
    static void TearDownTestSuite() { delete sources; }

    // The ride's picture (zoomed 1.5 times and desaturated) and sound, as a builder would make it.
    template <typename C = OverlayCompositor> static BuiltComposition built(bool withSound, int width = 160) {
        const auto asset = media::Asset::open(movie);
        auto composition = std::make_shared<media::Composition>();
        const auto video = *asset->firstTrack(media::MediaType::video);
        composition->addTrack(media::MediaType::video)
            .insertTimeRange(video.timeRange, movie, video.trackID, MediaTime::zero());
        // Without sound the composition gets no audio track at all, rather than a silent one.
        if (withSound) {
            const auto audio = *asset->firstTrack(media::MediaType::audio);
            composition->addTrack(media::MediaType::audio)
                .insertTimeRange(audio.timeRange, movie, audio.trackID, MediaTime::zero());
        }
        // Halving and doubling in whole numbers rounds the height down to an even one, as 4:2:0
        // chroma needs: 160 gives 90, 128 gives 72, and 130 would give 73 and then 72.
        const int height = width * 9 / 16 / 2 * 2;
        auto plan = std::make_shared<RenderPlan>();
        plan->renderSize = {static_cast<double>(width), static_cast<double>(height)};
        RenderPlan::Lane lane;
        // Has to name the composition's video track, which is why that track is added first,
        // before any sound.
        lane.trackID = 1;
        lane.rect = {0, 0, static_cast<double>(width), static_cast<double>(height)};
        lane.framing = std::make_shared<FramingRef>(Framing{0, 0, 1.5});
        // Full desaturation leaves a mark that can be measured in the export: Cb must sit at its
        // neutral value, which shows that the plan was really drawn.
        lane.adjust =
            std::make_shared<AdjustRef>(ImageAdjustments({{ImageAdjustments::Key::saturation, -100}}));
        plan->lanes = {lane};
        // One instruction spans the whole composition, so there is no moment without a plan to
        // draw.
        auto instruction = std::make_shared<OverlayInstruction>(
            media::TimeRange{MediaTime::zero(), composition->duration()}, plan);
        auto videoComposition = std::make_shared<media::VideoComposition>(
            media::RenderSize{width, height}, MediaTime{1, 25},
            std::vector<std::shared_ptr<const media::VideoInstruction>>{instruction},
            [] { return std::make_unique<C>(); });
        // Filled by position, so these values must follow the field order of BuiltComposition. The
        // size and the rate of 25 repeat what the video composition was given above.
        return {composition,
                videoComposition,
                nullptr,
                composition->duration().seconds(),
                {static_cast<double>(width), static_cast<double>(height)},
                25,
                {},
                {},
                std::nullopt};
    }

    // Shared by the whole suite and valid only between its set-up and tear-down.
    static inline test::TemporaryFolder* sources = nullptr;
    static inline std::filesystem::path movie;
    // Made anew for each test, so the file counts start from an empty folder.
    test::TemporaryFolder output;
};

TEST_F(ExporterTest, WritesThePresetsH264WithSoundAndReportsProgress) {
    const auto url = output / "ride export.mp4";
    std::vector<double> fractions;
    bool finishedAtOne = false;
    Exporter::exportMovie(built(true), ExportPreset::defaultPreset(), url, {}, [&](double f) {
        fractions.push_back(f);
        // Looks for the movie during the callback itself; a check after the export returned could
        // not tell whether 1 was reported too early.
        if (f == 1) finishedAtOne = std::filesystem::exists(url);
    });
    const auto probed = test::probeMovie(url);
    EXPECT_TRUE(probed.indexAtFront);
    ASSERT_TRUE(probed.video && probed.audio);
    EXPECT_EQ(probed.video->codec, "h264");
    EXPECT_EQ(probed.video->profile, 100); // High
    EXPECT_EQ(probed.video->width, 160);
    EXPECT_EQ(probed.video->frameCount, 64);
    EXPECT_EQ(probed.video->primaries, 1); // BT.709
    EXPECT_EQ(probed.video->transfer, 1);
    EXPECT_EQ(probed.video->matrix, 1);
    // The interval at 25 fps is 50 frames, so 64 frames need a second key frame. With fewer than
    // two the loop below would compare nothing and still pass.
    ASSERT_GE(probed.video->keyFrames.size(), 2u);
    for (size_t i = 1; i < probed.video->keyFrames.size(); ++i)
        EXPECT_LE(probed.video->keyFrames[i] - probed.video->keyFrames[i - 1], 50);
    // 128 is Cb without colour; the tolerance leaves room for lossy coding.
    EXPECT_NEAR(probed.video->firstCb, 128, 2); // desaturated
    EXPECT_EQ(probed.audio->codec, "aac");
    EXPECT_EQ(probed.audio->sampleRate, 48000);
    EXPECT_EQ(probed.audio->channels, 2);

    ASSERT_FALSE(fractions.empty());
    EXPECT_GT(fractions.front(), 0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // 1 comes once, after the encoder's flush, with the movie in place.
    EXPECT_EQ(fractions.back(), 1);
    EXPECT_EQ(std::count(fractions.begin(), fractions.end(), 1.0), 1);
    EXPECT_TRUE(finishedAtOne);
    EXPECT_EQ(fileCount(output.path()), 1u);
}

TEST_F(ExporterTest, WritesHEVCWithoutSoundWhenThereIsNone) {
    const auto url = output / "ride.mp4";
    // The composition is 128 wide although the preset is named for 4K: the written size must
    // follow the composition, while the codec follows the preset.
    Exporter::exportMovie(built(false, 128), *ExportPreset::named("youtube-4k"), url);
    const auto probed = test::probeMovie(url);
    ASSERT_TRUE(probed.video);
    EXPECT_EQ(probed.video->codec, "hevc");
    EXPECT_EQ(probed.video->width, 128);
    EXPECT_FALSE(probed.audio);
}

TEST_F(ExporterTest, FailuresAndCancellingKeepAnEarlierMovie) {
    const auto url = output / "ride.mp4";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // export starts.
    std::ofstream(url) << "an earlier export";

    try {
        Exporter::exportMovie(built<FailingCompositor>(true), ExportPreset::defaultPreset(), url);
        ADD_FAILURE() << "a failing frame must fail the export";
    } catch (const VexaError& error) {
        EXPECT_EQ(error.kind(), VexaError::Kind::exportFailed);
        EXPECT_NE(error.message().find("the overlay could not be drawn"), std::string::npos)
            << error.message();
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix.
        EXPECT_EQ(std::string(error.what()).rfind("Export failed: ", 0), 0u) << error.what();
    }
    EXPECT_EQ(readBytes(url), "an earlier export");
    EXPECT_EQ(fileCount(output.path()), 1u);

    std::stop_source stop;
    EXPECT_THROW(Exporter::exportMovie(built(true), ExportPreset::defaultPreset(), url, stop.get_token(),
                                       [&](double f) {
                                           // The stop is asked for from inside the progress
                                           // callback, once a fifth is done, so it reaches a
                                           // running export. It must surface as Cancelled and not
                                           // as a VexaError.
                                           if (f > 0.2) stop.request_stop();
                                       }),
                 Cancelled);
    EXPECT_EQ(readBytes(url), "an earlier export");
    EXPECT_EQ(fileCount(output.path()), 1u);
}

TEST_F(ExporterTest, RefusesSizesAndRatesNoBuilderMakes) {
    const auto url = output / "ride.mp4";
    // Each row spoils one value and keeps the other usable, so a refusal can be traced to the
    // width or to the rate. 161 is refused for being odd.
    for (const auto& [width, rate] : {std::pair{NAN, 25.0},
                                      {161.0, 25.0},
                                      {1e300, 25.0},
                                      {160.0, NAN},
                                      {160.0, -1.0},
                                      {160.0, INFINITY}}) {
        auto composition = built(false);
        // Only the BuiltComposition's own fields change; its video composition still holds 160 ×
        // 90 and 1/25 s. The refusal therefore has to come from checking these fields.
        composition.renderSize.width = width;
        composition.frameRate = rate;
        try {
            Exporter::exportMovie(composition, ExportPreset::defaultPreset(), url);
            ADD_FAILURE() << width << " " << rate;
        } catch (const VexaError& error) {
            EXPECT_EQ(error.message(), "writer rejected video settings");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(url));
}

TEST_F(ExporterTest, FaultsWithoutTextReadAsTheStageThatFailed) {
    const auto url = output / "ride.mp4";
    // Returns the error's full text, or "exported" if nothing was thrown, so an export that
    // wrongly succeeds shows up as a mismatch in the comparisons below.
    const auto message = [&](const BuiltComposition& composition, const std::filesystem::path& to) {
        try {
            Exporter::exportMovie(composition, ExportPreset::defaultPreset(), to);
        } catch (const VexaError& error) {
            EXPECT_EQ(error.kind(), VexaError::Kind::exportFailed);
            return std::string(error.what());
        }
        return std::string("exported");
    };
    EXPECT_EQ(message(built<Unavailable>(true), url), "Export failed: reader failed to start");
    EXPECT_EQ(message(built<LosingFrames>(true), url), "Export failed: read failed");
    // FFmpeg's own words come before the stage's.
    EXPECT_EQ(message(built(false), output / "gone" / "ride.mp4"),
              "Export failed: Creating the movie failed for " + (output / "gone" / "ride.mp4").string() +
                  ": No such file or directory");
    // The folder "gone" is not created either, and neither of the first two failures leaves a
    // partial movie.
    EXPECT_EQ(fileCount(output.path()), 0u);
}

TEST(Exporter, EachStageHasItsOwnWordsForAFailureWithoutText) {
    using media::ExportStage;
    const auto textless = std::make_exception_ptr(std::runtime_error(""));
    // Wraps the cause together with its stage in an ExportFailure, so each stage can be tried
    // without running an export.
    const auto failedAt = [](ExportStage stage, std::exception_ptr cause) {
        return Exporter::failure(std::make_exception_ptr(media::ExportFailure(stage, std::move(cause))));
    };
    for (const auto& [stage, text] : {std::pair{ExportStage::startingReader, "reader failed to start"},
                                      {ExportStage::reading, "read failed"},
                                      {ExportStage::startingWriter, "writer failed to start"},
                                      {ExportStage::writing, "write failed"}}) {
        const VexaError error = failedAt(stage, textless);
        EXPECT_EQ(error, VexaError::exportFailed(text));
        EXPECT_EQ(std::string(error.what()), std::string("Export failed: ") + text);
    }
    // -28 is the negated ENOSPC. With no text of its own, the error reads as the stage's words
    // followed by the system's.
    EXPECT_EQ(failedAt(ExportStage::writing, std::make_exception_ptr(media::MediaError("", -28))).message(),
              "write failed: No space left on device");
    // An error that brings its own text keeps it, without the stage's words in front.
    EXPECT_EQ(failedAt(ExportStage::reading, std::make_exception_ptr(media::MediaError("Decoding failed")))
                  .message(),
              "Decoding failed");
    const auto ours = VexaError::invalidFile("ride.mp4", "no moov box");
    // A VexaError passes through unchanged, so its kind stays that of an invalid file instead of
    // becoming a failed export.
    EXPECT_EQ(failedAt(ExportStage::reading, std::make_exception_ptr(ours)), ours);
    // A stage that stopped on its own, no stop asked for, failed.
    EXPECT_EQ(failedAt(ExportStage::reading, std::make_exception_ptr(Cancelled())),
              VexaError::exportFailed("read failed"));
    // Without an ExportFailure around it no stage is known, so the general words are used.
    EXPECT_EQ(Exporter::failure(textless), VexaError::exportFailed("export failed"));
}

TEST(Exporter, KeyFrameIntervals) {
    // Two seconds of frames, rounded to the nearest whole number: 59.94 becomes 60, and 47.952
    // becomes 48.
    EXPECT_EQ(Exporter::keyFrameInterval(29.97), 60);
    EXPECT_EQ(Exporter::keyFrameInterval(30), 60);
    EXPECT_EQ(Exporter::keyFrameInterval(25), 50);
    EXPECT_EQ(Exporter::keyFrameInterval(23.976), 48);
}

} // namespace
} // namespace vexa
