/*
 * Grabs still pictures from small generated movies and one camera movie, and checks which frame
 * comes back, at what time, size and orientation. Generated frames carry their index in the
 * picture, so a test can tell the frame really shown from the time reported for it. The last tests
 * cover absent and damaged files.
 */
#include "platform/media/FrameGrabber.h"

#include "platform/media/MediaError.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <tuple>

namespace vexa::media {

namespace {

// Writes 24 frames of 160 by 120 with a key frame every 8, so at 25 frames a second the key frames
// are 0, 8 and 16. The rotation is part of the name, so several movies can share a folder.
std::filesystem::path makeMovie(const test::TemporaryFolder& folder, int rotation) {
    test::TestMovie recipe;
    recipe.width = 160;
    recipe.height = 120;
    recipe.frameCount = 24;
    recipe.keyframeInterval = 8;
    recipe.rotationDegrees = rotation;
    const auto file = folder / ("rotated-" + std::to_string(rotation) + ".mp4");
    test::writeTestMovie(file, recipe);
    return file;
}

// Mean green over a small square centred at fractions (fx, fy) of the picture.
int brightness(const image::Image& image, double fx, double fy) {
    // Clamping keeps the 5 by 5 square inside the picture, which must therefore be at least 5
    // pixels each way. At fy 0.03 of 60 rows the centre would be row 1 and moves to row 2.
    const int cx = std::clamp(static_cast<int>(fx * image.width()), 2, image.width() - 3);
    const int cy = std::clamp(static_cast<int>(fy * image.height()), 2, image.height() - 3);
    int sum = 0, count = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x, ++count)
            sum += image.row(y)[4 * x + 1];
    return sum / count;
}

} // namespace

TEST(FrameGrabber, TurnsPicturesUprightAndBoundsTheirSize) {
    // Frame 1 has only its top band white (bit 0). Stored, the bands fill the
    // left half and the right half is grey; `white`, `black` and `grey` say
    // where those parts land once the display matrix is applied.
    struct Case {
        int rotation;
        int width, height;
        std::pair<double, double> white, black, grey;
    };
    // A bound of 80 halves 160 by 120 to 80 by 60, and a quarter turn swaps the two sides.
    const Case cases[] = {
        {0, 80, 60, {0.25, 0.03}, {0.25, 0.7}, {0.75, 0.5}},
        {90, 60, 80, {0.97, 0.25}, {0.3, 0.25}, {0.5, 0.75}},
        {180, 80, 60, {0.75, 0.97}, {0.75, 0.3}, {0.25, 0.5}},
        {270, 60, 80, {0.03, 0.75}, {0.7, 0.75}, {0.5, 0.25}},
    };
    test::TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        FrameGrabber grabber(makeMovie(folder, c.rotation),
                             {.maxPixelSide = 80, .accuracy = SeekAccuracy::exact});
        EXPECT_EQ(grabber.width(), c.width);
        EXPECT_EQ(grabber.height(), c.height);
        // Exact seeking is needed here: frame 1 is not a key frame, and the key frame before it
        // has other bands.
        const auto grab = grabber.imageAt(MediaTime(1, 25));
        EXPECT_EQ(grab.actualTime, MediaTime(1, 25));
        ASSERT_EQ(grab.image.width(), c.width);
        ASSERT_EQ(grab.image.height(), c.height);
        EXPECT_GT(brightness(grab.image, c.white.first, c.white.second), 200);
        EXPECT_LT(brightness(grab.image, c.black.first, c.black.second), 50);
        EXPECT_NEAR(brightness(grab.image, c.grey.first, c.grey.second), 130, 10);
    }
}

TEST(FrameGrabber, KeyFramesByDefaultExactOnRequestLastFramePastTheEnd) {
    test::TemporaryFolder folder;
    const auto file = makeMovie(folder, 0);
    FrameGrabber fast(file);
    // Frame 13 lies between the key frames 8 and 16, and the default accuracy returns the earlier
    // one, with its own time and not the one requested.
    const auto key = fast.imageAt(MediaTime(13, 25));
    EXPECT_EQ(key.actualTime, MediaTime(8, 25));
    EXPECT_EQ(test::frameIndexInImage(key.image), 8);

    FrameGrabber exact(file, {.accuracy = SeekAccuracy::exact});
    EXPECT_EQ(test::frameIndexInImage(exact.imageAt(MediaTime(13, 25)).image), 13);
    // Ten seconds is far past the end, so the last frame, index 23, comes back instead of an
    // error.
    const auto end = exact.imageAt(MediaTime(10, 1));
    EXPECT_EQ(end.actualTime, MediaTime(23, 25));
    EXPECT_EQ(test::frameIndexInImage(end.image), 23);
}

TEST(FrameGrabber, FilmstripAcrossThreadsKeepsTheRequestedOrder) {
    test::TemporaryFolder folder;
    const auto file = makeMovie(folder, 0);
    // The times are out of order and contain 3/25 twice, so results that were sorted or merged
    // would fail. Each numerator is also the expected frame index.
    const std::vector<MediaTime> times{{20, 25}, {3, 25}, {11, 25}, {3, 25}, {17, 25}};
    std::vector<double> reported;
    std::mutex lock;
    const auto strip =
        FrameGrabber::imagesAt(file, times, {.accuracy = SeekAccuracy::exact}, 3, {}, [&](double f) {
            // The three workers may report at the same time, so the vector needs a lock.
            const std::lock_guard guard(lock);
            reported.push_back(f);
        });
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->size(), times.size());
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(test::frameIndexInImage((*strip)[i].image), times[i].value);
    ASSERT_EQ(reported.size(), times.size());
    // The test looks for the largest value and not the last, so it does not depend on the order in
    // which the threads report.
    EXPECT_EQ(*std::max_element(reported.begin(), reported.end()), 1.0);

    std::stop_source stop;
    stop.request_stop();
    // A stop requested beforehand gives an empty result, whereas a file that cannot be opened
    // throws.
    EXPECT_FALSE(FrameGrabber::imagesAt(file, times, {}, 2, stop.get_token()));
    EXPECT_THROW(FrameGrabber::imagesAt(folder / "absent.mp4", times, {}, 2), MediaError);
}

TEST(FrameGrabber, CameraMovieThumbnail) {
    FrameGrabber grabber(test::fixture("camera/karma.mp4"), {.maxPixelSide = 320});
    // The side of 320 bounds the width of this wide picture, and the height follows as 180.
    // Without exact seeking the frame may be earlier than 6 s, but not later.
    const auto grab = grabber.imageAt(MediaTime(6, 1));
    EXPECT_EQ(grab.image.width(), 320);
    EXPECT_EQ(grab.image.height(), 180);
    EXPECT_LE(grab.actualTime, MediaTime(6, 1));
}

TEST(FrameGrabber, NoPictureNoGrabber) {
    test::TemporaryFolder folder;
    EXPECT_THROW(FrameGrabber(folder / "absent.mp4"), MediaError);
}

// A key-frame grabber probes the header without decoding: a damaged movie
// gives a picture within the side asked or a MediaError, never more, and a
// header that leaves the picture's size out is probed by decoding instead.
TEST(FrameGrabber, DamagedMoviesGiveAPictureOrAMediaError) {
    test::TemporaryFolder folder;
    const std::string camera = test::readFile<std::string>(test::fixture("camera/karma.mp4"));
    std::string sizeless = camera;
    // The picture's stated width and height in the sample description, zeroed.
    if (const size_t avc1 = sizeless.find("avc1"); avc1 != std::string::npos && avc1 + 36 <= sizeless.size())
        sizeless.replace(avc1 + 28, 4, std::string(4, '\0'));
    // The flag marks the movie that must still give a picture. For the others a MediaError is just
    // as acceptable.
    const std::tuple<const char*, std::string, bool> cases[] = {
        {"empty.mp4", "", false},
        {"truncated.mp4", camera.substr(0, camera.size() / 3), false},
        {"header-only.mp4", camera.substr(0, 4096), false},
        {"sizeless.mp4", sizeless, true},
    };
    for (const auto& [name, bytes, pictured] : cases) {
        SCOPED_TRACE(name);
        test::writeFile(folder / name, bytes);
        // This grab uses the default options, so a picture is required even when no maximum side
        // is given.
        if (pictured) {
            EXPECT_NO_THROW(FrameGrabber(folder / name).imageAt(MediaTime(6, 1)));
        }
        // Only MediaError is caught, so an exception of another type fails the test. When a
        // picture does come, it must be non-empty and keep within 64 pixels.
        try {
            FrameGrabber grabber(folder / name, {.maxPixelSide = 64});
            const auto grab = grabber.imageAt(MediaTime(6, 1));
            EXPECT_GT(grab.image.width(), 0);
            EXPECT_LE(std::max(grab.image.width(), grab.image.height()), 64);
        } catch (const MediaError&) {
        }
    }
}

} // namespace vexa::media
