// The filmstrip cache on test-written clips: half-second keys, one batch per new
// stretch, thumbnails 240 pixels wide and upright within the asked tolerance, nothing
// after the end.
#include "app/Edit/FilmstripCache.h"

#include "IndexedRide.h"
#include "TaskDrain.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

// The frame index a thumbnail shows (tests/support/TestMedia.h).
int frameIndexIn(const QImage& thumbnail) {
    const QImage pixels = thumbnail.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image::Image picture(pixels.width(), pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(picture.data() + y * picture.stride(), pixels.constScanLine(y),
                    static_cast<size_t>(pixels.width()) * 4);
    return vexa::test::frameIndexInImage(picture);
}

// A camera-like movie of 30 frames a second with a key frame every 2 s.
std::shared_ptr<const Ride> longGOPRide(const std::filesystem::path& folder) {
    vexa::test::TestMovie movie;
    movie.frameDuration = {1, 30};
    movie.frameCount = 120;
    movie.keyframeInterval = 60;
    movie.bFrames = false;
    const auto file = folder / "long-gop.mp4";
    vexa::test::writeTestMovie(file, movie);
    return Ride::load({file});
}

TEST(FilmstripCacheTest, KeysAreHalfSeconds) {
    struct Case {
        double t;
        int key;
    };
    for (const Case& c : {Case{10.2, 20}, Case{10.24, 20}, Case{10.25, 21}, Case{10.75, 22}, Case{0, 0}}) {
        EXPECT_EQ(FilmstripCache::key(c.t), c.key) << c.t;
    }
}

TEST(FilmstripCacheTest, MakesEachThumbnailOnceAndLeavesNothingPending) {
    vexa::test::TemporaryFolder folder;
    auto ride = vexa::app::test::indexedRide(folder.path(), {1, 30}, 90); // 3 s
    FilmstripCache cache(ride);
    cache.request({0.2, 0.24, 1.0, 2.5, 9.0}, 0.25); // 9 s lies after the end
    EXPECT_EQ(cache.batchesStarted(), 1);
    EXPECT_EQ(cache.pending(), (std::set<int>{0, 2, 5, 18}));
    cache.request({0.1, 1.1}, 0.25); // pending already: no new work
    EXPECT_EQ(cache.batchesStarted(), 1);

    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.pending().empty(); }, 10000));
    EXPECT_EQ(cache.imageCount(), 3u);
    EXPECT_FALSE(cache.image(0.2).isNull());
    EXPECT_EQ(cache.image(0.2).width(), 240);
    EXPECT_TRUE(cache.image(0.3).isNull()); // key 1: never a neighbour's picture
    EXPECT_TRUE(cache.image(9.0).isNull());

    cache.request({0.2, 2.5}, 0.25); // stored: no new work
    EXPECT_EQ(cache.batchesStarted(), 1);
}

TEST(FilmstripCacheTest, ZoomedTilesShowTheirOwnTimeOnLongKeyFrameGaps) {
    vexa::test::TemporaryFolder folder;
    auto ride = longGOPRide(folder.path());
    FilmstripCache cache(ride);

    // The whole ride's tiles: the key frame before each time is close enough.
    cache.request({2.5}, 5);
    vexa::app::test::drainTasks();
    EXPECT_EQ(frameIndexIn(cache.image(2.5)), 60);
    EXPECT_DOUBLE_EQ(cache.offset(2.5).value_or(-1), 0.5);

    // Zoomed in, half a second a tile: no tile repeats its key frame or lags behind.
    cache.request({0.5, 1, 1.5, 2.5}, 0.25);
    EXPECT_EQ(cache.pending(), (std::set<int>{1, 2, 3, 5}));
    vexa::app::test::drainTasks();
    struct Case {
        double t;
        int frame;
    };
    for (const Case& c : {Case{0.5, 15}, Case{1, 30}, Case{1.5, 45}, Case{2.5, 75}}) {
        EXPECT_EQ(frameIndexIn(cache.image(c.t)), c.frame) << c.t;
        EXPECT_EQ(cache.offset(c.t), 0.0) << c.t;
    }
    EXPECT_TRUE(cache.pending().empty());

    // Close pictures answer a wider tolerance too: no new work.
    const int batches = cache.batchesStarted();
    cache.request({0.5, 2.5}, 5);
    EXPECT_EQ(cache.batchesStarted(), batches);
}

TEST(FilmstripCacheTest, AWiderBatchFinishingLastKeepsTheCloserPicture) {
    vexa::test::TemporaryFolder folder;
    auto ride = longGOPRide(folder.path());
    FilmstripCache cache(ride);
    cache.request({1.5}, 5);
    cache.request({1.5}, 0.25); // the wider batch is still running: asked again, closer
    EXPECT_EQ(cache.batchesStarted(), 2);
    vexa::app::test::drainTasks();
    EXPECT_EQ(frameIndexIn(cache.image(1.5)), 45);
    EXPECT_TRUE(cache.pending().empty());
}

TEST(FilmstripCacheTest, RotatedFootageComesOutUpright) {
    vexa::test::TemporaryFolder folder;
    auto ride = vexa::app::test::indexedRide(folder.path(), {1, 30}, 30, 90);
    FilmstripCache cache(ride);
    cache.request({0.5}, 0.25);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.pending().empty(); }, 10000));
    const QImage thumbnail = cache.image(0.5);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.width(), 240);
    EXPECT_EQ(thumbnail.height(), 320);
}

TEST(FilmstripCacheTest, ARemovedRideDropsItsRunningBatches) {
    vexa::test::TemporaryFolder folder;
    auto ride = vexa::app::test::indexedRide(folder.path(), {1, 30}, 90);
    auto* owner = new QObject;
    FilmstripCache* cache = FilmstripCache::of(owner, ride);
    EXPECT_EQ(FilmstripCache::of(owner, ride), cache); // one cache per item
    FilmstripCache witness(ride);
    const std::vector<double> times{0, 0.5, 1, 1.5, 2, 2.5};
    cache->request(times, 0.25);
    witness.request(times, 0.25);
    delete owner;
    vexa::app::test::drainTasks();
    // The same batches were delivered to the cache that lives, and nowhere else.
    EXPECT_EQ(witness.imageCount(), times.size());
    EXPECT_TRUE(witness.pending().empty());
}

TEST(FilmstripCacheTest, ThumbnailsOfEveryRideShareOneBudgetAndTheLeastRecentGo) {
    vexa::test::TemporaryFolder folder;
    auto ride = vexa::app::test::indexedRide(folder.path(), {1, 30}, 90);
    FilmstripMemory roomy;
    FilmstripCache probe(ride, nullptr, roomy);
    probe.request({0}, 0.25);
    vexa::app::test::drainTasks();
    const qint64 one = probe.image(0).sizeInBytes();
    ASSERT_GT(one, 0);

    // Room for four thumbnails across two rides.
    FilmstripMemory memory(4 * one);
    FilmstripCache first(ride, nullptr, memory), second(ride, nullptr, memory);
    first.request({0, 0.5, 1}, 0.25);
    vexa::app::test::drainTasks();
    EXPECT_FALSE(first.image(0).isNull()); // on show again: the newest
    second.request({1.5, 2}, 0.25);
    vexa::app::test::drainTasks();
    EXPECT_EQ(memory.bytes(), 4 * one);
    EXPECT_EQ(first.imageCount() + second.imageCount(), 4u);
    EXPECT_FALSE(first.image(0).isNull());
    EXPECT_TRUE(first.image(0.5).isNull()); // the least recently shown went first
    EXPECT_FALSE(first.image(1).isNull());

    // Asked for again, a thumbnail that went is made again.
    first.request({0.5}, 0.25);
    vexa::app::test::drainTasks();
    EXPECT_FALSE(first.image(0.5).isNull());
    EXPECT_EQ(memory.bytes(), 4 * one);
}

} // namespace
} // namespace vexa::app
