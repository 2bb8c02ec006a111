#include "platform/media/FrameSource.h"

#include "platform/media/MediaError.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vexa::media {
namespace {

MediaTime ms(int64_t milliseconds) {
    return {milliseconds, 1000};
}

test::TestMovie movie(MediaTime frameDuration, int frameCount) {
    test::TestMovie movie;
    movie.frameDuration = frameDuration;
    movie.frameCount = frameCount;
    return movie;
}

int shownIndex(FrameSource& source, int32_t trackID, MediaTime t) {
    const auto frame = source.frame(trackID, t);
    return frame ? test::frameIndexInImage(*frame) : -1;
}

// Ten 200 ms clips, one after another, from `files` small movies of five
// frames each, used in turn.
std::shared_ptr<Composition> tenClipMontage(const test::TemporaryFolder& folder, int files) {
    auto composition = std::make_shared<Composition>();
    CompositionTrack& track = composition->addTrack(MediaType::video);
    test::TestMovie clip = movie({1, 25}, 5);
    clip.width = 64;
    clip.height = 48;
    for (int i = 0; i < 10; ++i) {
        const auto file = folder / ("clip" + std::to_string(i % files) + ".mp4");
        if (i < files) test::writeTestMovie(file, clip);
        track.insertTimeRange({ms(0), ms(200)}, file, 1, ms(200 * i));
    }
    return composition;
}

} // namespace

// Two 25 fps clips: A's 0.4–1.2 s at 0, a gap to 1.0 s, then B's 0–0.8 s whose first
// 0.4 s are slowed to 0.8 s. Every 1/50 s of output shows the source frame that
// contains the source time.
TEST(FrameSource, PlaysTheRightSourceFrameThroughClipsGapAndScaledRange) {
    test::TemporaryFolder folder;
    test::writeTestMovie(folder / "a.mp4", movie({1, 25}, 50));
    test::writeTestMovie(folder / "b.mp4", movie({1, 25}, 50));

    auto composition = std::make_shared<Composition>();
    CompositionTrack& track = composition->addTrack(MediaType::video);
    track.insertTimeRange({ms(400), ms(800)}, folder / "a.mp4", 1, ms(0));
    track.insertTimeRange({ms(0), ms(800)}, folder / "b.mp4", 1, ms(1000));
    track.scaleTimeRange({ms(1000), ms(400)}, ms(800));
    EXPECT_EQ(composition->duration(), ms(2200));

    FrameSource source(composition);
    for (int k = 0; k < 110; ++k) {
        const MediaTime t(k, 50);
        const double s = t.seconds();
        int expected = -1;
        if (s < 0.8)
            expected = 10 + k / 2; // A from frame 10
        else if (s >= 1.0 && s < 1.8)
            expected = (k - 50) / 4; // B at half speed
        else if (s >= 1.8)
            expected = 10 + (k - 90) / 2; // B from 0.4 s on
        EXPECT_EQ(shownIndex(source, 1, t), expected) << "at output frame " << k;
    }
    EXPECT_LE(source.decoderCount(), 2);
    EXPECT_EQ(shownIndex(source, 1, ms(2200)), -1);
    EXPECT_EQ(shownIndex(source, 2, ms(0)), -1);
}

TEST(FrameSource, ServesConcurrentOutOfOrderRequests) {
    test::TemporaryFolder folder;
    test::writeTestMovie(folder / "a.mp4", movie({1001, 30000}, 90));
    auto composition = std::make_shared<Composition>();
    composition->addTrack(MediaType::video)
        .insertTimeRange({MediaTime::zero(), MediaTime(90 * 1001, 30000)}, folder / "a.mp4", 1,
                         MediaTime::zero());
    FrameSource source(composition);
    auto instruction = std::make_shared<VideoInstruction>(TimeRange{MediaTime::zero(), MediaTime(3003, 1000)},
                                                          std::vector<int32_t>{1, 1});
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int w = 0; w < 4; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < 20; ++i) {
                const int frame = (i * 37 + w * 11) % 90;
                const auto request = source.request(MediaTime(frame * 1001, 30000), instruction, {64, 48});
                if (request.sourceFrames.size() != 1 || !request.sourceFrame(1) ||
                    test::frameIndexInImage(*request.sourceFrame(1)) != frame)
                    ++wrong[w];
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_LE(source.decoderCount(), 3);
}

// Two lanes from two files, as a comparison draws them, each with its own frame; a
// track listed twice is fetched once.
TEST(FrameSource, FetchesEveryRequiredTrack) {
    test::TemporaryFolder folder;
    test::writeTestMovie(folder / "a.mp4", movie({1, 25}, 30));
    test::writeTestMovie(folder / "b.mp4", movie({1, 30}, 30));
    auto composition = std::make_shared<Composition>();
    composition->addTrack(MediaType::video).insertTimeRange({ms(0), ms(1000)}, folder / "a.mp4", 1, ms(0));
    composition->addTrack(MediaType::video).insertTimeRange({ms(200), ms(800)}, folder / "b.mp4", 1, ms(0));
    FrameSource source(composition);
    auto instruction =
        std::make_shared<VideoInstruction>(TimeRange{ms(0), ms(1000)}, std::vector<int32_t>{2, 1, 2});
    for (int k = 0; k < 20; ++k) {
        const MediaTime t = ms(40 * k + 10);
        const CompositionRequest request = source.request(t, instruction, {64, 48});
        ASSERT_EQ(request.sourceFrames.size(), 2u);
        EXPECT_EQ(request.sourceFrames[0].first, 2);
        EXPECT_EQ(test::frameIndexInImage(*request.sourceFrame(1)), k) << "at " << t.description();
        EXPECT_EQ(test::frameIndexInImage(*request.sourceFrame(2)), (40 * k + 10 + 200) * 30 / 1000);
    }
}

// Asked for planes, a BT.709 4:2:0 source comes as its decoder's planes and
// nowhere else; the same frame as BGRA shows the same picture.
TEST(FrameSource, GivesPlanesInTheEncodersFormWhenAskedForThem) {
    test::TemporaryFolder folder;
    test::writeTestMovie(folder / "a.mp4", movie({1, 25}, 20));
    auto composition = std::make_shared<Composition>();
    composition->addTrack(MediaType::video).insertTimeRange({ms(0), ms(800)}, folder / "a.mp4", 1, ms(0));
    FrameSource source(composition);
    auto instruction = std::make_shared<VideoInstruction>(TimeRange{ms(0), ms(800)}, std::vector<int32_t>{1});
    for (int k : {3, 4, 12}) {
        const MediaTime t = ms(40 * k + 10);
        const CompositionRequest planar = source.request(t, instruction, {64, 48}, {}, FrameForm::planes);
        EXPECT_TRUE(planar.sourceFrames.empty());
        const auto planes = planar.sourcePlanesOf(1);
        ASSERT_TRUE(planes);
        image::Image picture(planes->width(), planes->height());
        image::convertFromYuv420(*planes, image::mutableView(picture));
        EXPECT_EQ(test::frameIndexInImage(picture), k);
        const CompositionRequest bgra = source.request(t, instruction, {64, 48});
        EXPECT_TRUE(bgra.sourcePlanes.empty());
        EXPECT_EQ(test::frameIndexInImage(*bgra.sourceFrame(1)), k);
    }
}

TEST(FrameSource, ClosesLeastRecentlyUsedDecodersOfLongMontages) {
    test::TemporaryFolder folder;
    FrameSource source(tenClipMontage(folder, 10));
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(shownIndex(source, 1, ms(200 * i + 50)), 1) << "clip " << i;
    // Ten files through at most eight open decoders: the second pass opens some again.
    EXPECT_GT(source.decoderCount(), 10);
}

// An export going forward closes each clip's decoder once the clip is past,
// and a later clip of the same file opens one again.
TEST(FrameSource, ClosesTheDecodersOfClipsAlreadyPast) {
    test::TemporaryFolder folder;
    FrameSource source(tenClipMontage(folder, 5));
    int most = 0;
    for (int64_t t = 0; t < 2000; t += 40) {
        const auto frame = source.frame(1, ms(t));
        ASSERT_TRUE(frame) << t;
        EXPECT_EQ(test::frameIndexInImage(*frame), static_cast<int>(t % 200 / 40)) << t;
        source.closeDecodersBefore(ms(t));
        most = std::max(most, source.openDecoderCount());
    }
    EXPECT_EQ(most, 1);
    EXPECT_EQ(source.decoderCount(), 10);
    source.closeDecodersBefore(ms(2000));
    EXPECT_EQ(source.openDecoderCount(), 0);
}

TEST(FrameSource, AMissingSourceFileFailsNamingTheFile) {
    test::TemporaryFolder folder;
    auto composition = std::make_shared<Composition>();
    composition->addTrack(MediaType::video).insertTimeRange({ms(0), ms(1000)}, folder / "gone.mp4", 1, ms(0));
    FrameSource source(composition);
    try {
        source.frame(1, ms(500));
        FAIL() << "expected a media error";
    } catch (const MediaError& e) {
        EXPECT_NE(std::string(e.what()).find("gone.mp4"), std::string::npos) << e.what();
    }
    // The failure is not cached as a working decoder: it fails again, cleanly.
    EXPECT_THROW(source.frame(1, ms(500)), MediaError);
}

} // namespace vexa::media
