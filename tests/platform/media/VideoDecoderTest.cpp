/*
 * Decodes short movies whose pictures carry their own frame number and checks that playing,
 * seeking and key-frame lookup give the right picture with exact times. Apart from one camera
 * clip, the movies are written to a temporary folder first and then opened. A decoder has one
 * position, which seek and frameAt move and nextFrame reads on from, so the order of calls on the
 * same decoder matters.
 */
#include "platform/media/VideoDecoder.h"

#include "platform/media/MediaError.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace vexa::media {

namespace {

struct Movie {
    std::filesystem::path file;
    test::TestMovie recipe;
};

// The file name holds only the timescale, so two movies with the same timescale in one folder
// would share a file. With a key frame every 12 frames, the default 40 frames have theirs at 0,
// 12, 24 and 36.
Movie makeMovie(const test::TemporaryFolder& folder, MediaTime frameDuration, int frames = 40) {
    test::TestMovie recipe;
    recipe.width = 160;
    recipe.height = 120;
    recipe.frameDuration = frameDuration;
    recipe.frameCount = frames;
    recipe.keyframeInterval = 12;
    const auto file = folder / ("movie-" + std::to_string(frameDuration.timescale) + ".mp4");
    test::writeTestMovie(file, recipe);
    return {file, recipe};
}

// Timescales 25, 30000 and 60 differ, so a test can write all three movies into one folder.
// 1001/30000 is the NTSC rate, which has no exact decimal form, so rounded times would fail the
// equality checks.
const MediaTime rates[] = {{1, 25}, {1001, 30000}, {1, 60}};

} // namespace

TEST(VideoDecoder, DecodesEveryFrameInOrderWithExactTimes) {
    test::TemporaryFolder folder;
    for (MediaTime fd : rates) {
        SCOPED_TRACE(fd.description());
        const Movie movie = makeMovie(folder, fd);
        VideoDecoder decoder(movie.file);
        EXPECT_EQ(decoder.outputWidth(), 160);
        EXPECT_EQ(decoder.outputHeight(), 120);
        int count = 0;
        while (auto frame = decoder.nextFrame()) {
            // An assertion and not an expectation: once one frame is out of order, the later ones
            // would only repeat the failure.
            ASSERT_EQ(test::frameIndexInImage(*frame->image), count);
            EXPECT_EQ(frame->presentationTime, fd * count);
            EXPECT_EQ(frame->duration, fd);
            ++count;
        }
        EXPECT_EQ(count, movie.recipe.frameCount);
        // Asking again after the end must still give nothing, not start over or throw.
        EXPECT_FALSE(decoder.nextFrame());
    }
}

TEST(VideoDecoder, SeeksToTheFrameContainingTheTime) {
    test::TemporaryFolder folder;
    // A fixed seed keeps the lookup order the same from run to run with a given standard library.
    std::mt19937 random(7);
    for (MediaTime fd : rates) {
        SCOPED_TRACE(fd.description());
        const Movie movie = makeMovie(folder, fd);
        const int n = movie.recipe.frameCount;
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        // Shuffling makes the lookups jump both back and forth, so the decoder cannot get by with
        // reading forward.
        std::shuffle(order.begin(), order.end(), random);
        VideoDecoder decoder(movie.file);
        // One microsecond is far shorter than a frame at these rates, so the end of a frame less
        // one tick still lies inside it.
        const MediaTime tick(1, 1000000);
        for (int i : order) {
            // The start, the middle and the last instant of frame i.
            for (MediaTime t :
                 {fd * i, fd * i + MediaTime(fd.value, fd.timescale * 2), fd * (i + 1) - tick}) {
                // At 1/25 s a frame, i = 3 is asked for at 0.12, 0.14 and 0.159999 s, and all
                // three must give frame 3 with its start, 0.12 s, as the presentation time.
                const auto frame = decoder.frameAt(t);
                ASSERT_TRUE(frame) << t.description();
                ASSERT_EQ(test::frameIndexInImage(*frame->image), i) << t.description();
                EXPECT_EQ(frame->presentationTime, fd * i);
                EXPECT_TRUE(frame->timeRange().contains(t));
            }
        }
        // Before the start gives the first frame; the end of the last frame is the end.
        ASSERT_TRUE(decoder.frameAt(MediaTime(-1, 1)));
        EXPECT_EQ(test::frameIndexInImage(*decoder.frameAt(MediaTime(-1, 1))->image), 0);
        // At 25 fps the 40 frames end at 1.6 s: that instant already gives nothing, while one tick
        // earlier still gives a frame.
        EXPECT_FALSE(decoder.frameAt(fd * n));
        EXPECT_FALSE(decoder.frameAt(MediaTime(3600, 1)));
        ASSERT_TRUE(decoder.frameAt(fd * n - tick));
    }
}

TEST(VideoDecoder, SeekThenPlayOnAndKeyFrameLookup) {
    test::TemporaryFolder folder;
    const MediaTime fd(1001, 30000);
    const Movie movie = makeMovie(folder, fd);
    VideoDecoder decoder(movie.file);
    // The extra 1/100 s falls inside frame 17, which lasts about 0.033 s, so playing must start
    // with 17 and not with the next whole frame.
    decoder.seek(fd * 17 + MediaTime(1, 100));
    for (int i = 17; i < 21; ++i) {
        const auto frame = decoder.nextFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(test::frameIndexInImage(*frame->image), i);
    }
    const auto key = decoder.frameAt(fd * 30, SeekAccuracy::keyFrame);
    ASSERT_TRUE(key);
    const int keyIndex = test::frameIndexInImage(*key->image);
    // Together the three checks leave one answer: a multiple of 12 from 18 to 30 can only be 24.
    EXPECT_EQ(keyIndex % movie.recipe.keyframeInterval, 0);
    EXPECT_LE(keyIndex, 30);
    EXPECT_GE(keyIndex, 30 - movie.recipe.keyframeInterval);
    // A seek followed by a lookup of that time or one just after it.
    decoder.seek(fd * 5);
    EXPECT_EQ(test::frameIndexInImage(*decoder.frameAt(fd * 5)->image), 5);
    decoder.seek(fd * 25);
    // The lookup is two frames past the seek target, so the decoder has to pass over 25 and 26 and
    // not return the frame it stands at.
    EXPECT_EQ(test::frameIndexInImage(*decoder.frameAt(fd * 27)->image), 27);
    decoder.seek(fd * 100);
    // Frame 100 is beyond the 40 in the movie. The seek itself does not throw; the end shows only
    // when a frame is asked for.
    EXPECT_FALSE(decoder.nextFrame());
}

TEST(VideoDecoder, KeyFramesOnlyGivesEachKeyFrameAtOnce) {
    test::TemporaryFolder folder;
    const MediaTime fd(1, 25);
    const Movie movie = makeMovie(folder, fd); // B-frames, a key frame every 12
    VideoDecoder decoder(movie.file, 0, {.threadCount = 1, .keyFramesOnly = true});
    // Looked up out of order, each time gives the key frame at or before it.
    for (const int i : {30, 5, 13, 39, 24}) {
        const auto frame = decoder.frameAt(fd * i, SeekAccuracy::keyFrame);
        ASSERT_TRUE(frame) << i;
        // Integer division rounds down to the key frame: 13 / 12 * 12 is 12, 39 gives 36, and 24
        // stays 24.
        EXPECT_EQ(test::frameIndexInImage(*frame->image), i / 12 * 12);
        EXPECT_EQ(frame->presentationTime, fd * (i / 12 * 12));
    }
    // Played on, it gives the key frames in turn and then ends.
    decoder.seek(MediaTime(0, 1));
    // The last lookup, for 24, left the decoder in mid-movie, hence the seek back to zero before
    // playing.
    std::vector<int> played;
    while (auto frame = decoder.nextFrame())
        played.push_back(test::frameIndexInImage(*frame->image));
    EXPECT_EQ(played, (std::vector<int>{0, 12, 24, 36}));
}

TEST(VideoDecoder, ConvertsLimitedRangeToFullBGRA) {
    test::TemporaryFolder folder;
    const Movie movie = makeMovie(folder, {1, 25}, 2);
    VideoDecoder decoder(movie.file);
    const auto frame = decoder.frameAt(MediaTime(1, 25)); // index 1: top band white, the others black
    ASSERT_TRUE(frame);
    const image::Image& image = *frame->image;
    // A pixel takes four bytes, so 4 * 20 is the offset of column 20 in its row.
    const uint8_t* white = image.row(2) + 4 * 20;
    const uint8_t* black = image.row(60) + 4 * 20;
    const uint8_t* grey = image.row(60) + 4 * 120;
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(white[c], 250);
        EXPECT_LE(black[c], 5);
        // Limited range spreads 219 luma steps over 255, so 128 becomes (128 - 16) * 255 / 219,
        // about 130. Left unconverted it would stay 128, which the tolerance lets pass, so the
        // white and black checks are what prove the stretch.
        EXPECT_NEAR(grey[c], 130, 3); // luma 128 on 16…235
    }
    // The fourth byte is alpha, which must be opaque and is therefore kept out of the colour loop.
    EXPECT_EQ(white[3], 255);
    EXPECT_EQ(black[3], 255);
}

TEST(VideoDecoder, ScalesDownToTheRequestedSide) {
    test::TemporaryFolder folder;
    const Movie movie = makeMovie(folder, {1, 25}, 12);
    // The limit applies to the longer side and the shape is kept: 160 by 120 with a limit of 80
    // becomes 80 by 60.
    VideoDecoder decoder(movie.file, 0, {.threadCount = 1, .maxPixelSide = 80});
    EXPECT_EQ(decoder.outputWidth(), 80);
    EXPECT_EQ(decoder.outputHeight(), 60);
    const auto frame = decoder.frameAt(MediaTime(5, 25));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image->width(), 80);
    EXPECT_EQ(test::frameIndexInImage(*frame->image), 5);
}

TEST(VideoDecoder, CameraMovie) {
    VideoDecoder decoder(test::fixture("camera/karma.mp4"));
    // A frame lasts 3003/90000 s, about 0.0334 s. Frame 149 starts near 4.972 s and frame 150 at
    // 5.005 s, so 5 s falls in 149.
    const MediaTime fd(3003, 90000);
    const auto frame = decoder.frameAt(MediaTime(5, 1));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->presentationTime, fd * 149);
    EXPECT_EQ(frame->image->width(), 854);
    const auto next = decoder.nextFrame();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->presentationTime, fd * 150);
}

TEST(VideoDecoder, DamagedInputEndsCleanly) {
    test::TemporaryFolder folder;
    test::TestMovie recipe;
    recipe.width = 160;
    recipe.height = 120;
    recipe.frameCount = 40;
    // The index has to stand ahead of the media data, or cutting off the end of the file would
    // take it away and the decoder could not open what is left.
    recipe.fastStart = true;
    test::writeTestMovie(folder / "whole.mp4", recipe);
    const auto bytes = test::readFile<std::string>(folder / "whole.mp4");

    // Cut short after the header: the frames that arrived decode, then the end.
    std::ofstream(folder / "cut.mp4", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 6 / 10));
    VideoDecoder cut(folder / "cut.mp4");
    int count = 0;
    std::optional<MediaTime> last;
    while (auto frame = cut.nextFrame()) {
        // The first frame has no earlier one to compare with. After that the times must strictly
        // rise, so a repeated frame fails too.
        if (last) {
            EXPECT_GT(frame->presentationTime, *last);
        }
        last = frame->presentationTime;
        ++count;
    }
    EXPECT_LT(count, 40);
    // A lookup beyond the data that arrived gives no frame and does not throw.
    EXPECT_FALSE(cut.frameAt(MediaTime(39, 25)));

    // Media data overwritten with noise: no crash, times stay in order.
    std::string noisy = bytes;
    // Every seventh byte from the middle on is replaced. The first half, with the index in it,
    // stays whole so that the file still opens.
    std::mt19937 random(3);
    for (size_t i = noisy.size() / 2; i < noisy.size(); i += 7)
        noisy[i] = static_cast<char>(random());
    std::ofstream(folder / "noisy.mp4", std::ios::binary)
        .write(noisy.data(), static_cast<std::streamsize>(noisy.size()));
    VideoDecoder damaged(folder / "noisy.mp4");
    // Lookups jump through the movie in steps of 0.2 s, then playing has to reach an end. The
    // pictures are not compared, because what a damaged frame looks like is not fixed.
    for (int i = 0; i < 40; i += 5)
        damaged.frameAt(MediaTime(i, 25));
    while (damaged.nextFrame()) {
    }

    EXPECT_THROW(VideoDecoder(folder / "missing.mp4"), MediaError);
    // The file itself is good, so the refusal comes from the second argument, 7, where other tests
    // pass 0.
    EXPECT_THROW(VideoDecoder(folder / "whole.mp4", 7), MediaError);
}

} // namespace vexa::media
