/*
 * Checks which photos hold a thumbnail as their rows come and go. The calls follow a fixed course:
 * shown says whether a picture has to be made, making ties the running task to the photo, keep
 * hands the picture over, and hidden gives up one still to come. Past a bound on count or bytes,
 * the thumbnails shown longest ago are given back.
 */
#include "app/Core/PhotoThumbnails.h"

#include "app/Core/PhotoItem.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vexa::app;

namespace {

// The photos are built from made-up values, so no file has to exist at their paths.
std::vector<std::unique_ptr<PhotoItem>> photoItems(int count) {
    std::vector<std::unique_ptr<PhotoItem>> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::make_unique<PhotoItem>(std::make_shared<const vexa::Photo>(
            vexa::UUID::random(), "/photos/" + std::to_string(i) + ".jpg", std::to_string(i) + ".jpg",
            vexa::Photo::Size{4000, 3000}, std::nullopt, std::nullopt, std::nullopt, std::nullopt)));
    return items;
}

// At four bytes a pixel this is 128 x 72 x 4 = 36,864 bytes.
QImage picture() {
    QImage image(128, 72, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

std::vector<bool> holding(const std::vector<std::unique_ptr<PhotoItem>>& items) {
    std::vector<bool> held;
    for (const auto& item : items)
        held.push_back(!item->thumbnail().isNull());
    return held;
}

} // namespace

TEST(PhotoThumbnails, AThumbnailIsAskedForOnceAndKeptWhileShownRecently) {
    const auto items = photoItems(1);
    // Ten pictures and 1 MiB lie far above the one used, so neither bound takes part.
    PhotoThumbnails thumbnails(10, qsizetype(1) << 20);
    EXPECT_TRUE(thumbnails.shown(*items[0]));
    EXPECT_FALSE(thumbnails.shown(*items[0])); // on the way
    thumbnails.keep(*items[0], picture());
    EXPECT_FALSE(thumbnails.shown(*items[0]));
    EXPECT_FALSE(items[0]->thumbnail().isNull());
}

TEST(PhotoThumbnails, ThoseShownLongestAgoGiveTheirsBackPastEitherBound) {
    const qsizetype one = picture().sizeInBytes();
    struct Bound {
        const char* name;
        size_t mostCount;
        qsizetype mostBytes;
    };
    // Each pass has one tight bound of three pictures and one far too wide to matter, so both must
    // lead to the same result.
    for (const Bound& bound : {Bound{"count", 3, one * 100}, Bound{"bytes", 100, one * 3}}) {
        SCOPED_TRACE(bound.name);
        const auto items = photoItems(5);
        PhotoThumbnails thumbnails(bound.mostCount, bound.mostBytes);
        for (int i = 0; i < 4; ++i) {
            thumbnails.shown(*items[size_t(i)]);
            thumbnails.keep(*items[size_t(i)], picture());
        }
        // Shown again, the second is kept over the third.
        EXPECT_FALSE(thumbnails.shown(*items[1]));
        // Keeping the fourth has already dropped item 0, leaving 1, 2 and 3. Showing 1 again makes
        // the order 2, 3, 1, so keeping 4 drops item 2.
        thumbnails.shown(*items[4]);
        thumbnails.keep(*items[4], picture());
        EXPECT_EQ(holding(items), (std::vector<bool>{false, true, false, true, true}));
        EXPECT_EQ(thumbnails.count(), 3u);
        EXPECT_EQ(thumbnails.bytes(), one * 3);
        EXPECT_TRUE(thumbnails.shown(*items[0])); // made again when shown again
    }
}

TEST(PhotoThumbnails, AThumbnailStillToComeWhenItsRowLeavesIsNotMadeAndAskedAnewLater) {
    const auto items = photoItems(1);
    PhotoThumbnails thumbnails(10, qsizetype(1) << 20);
    QObject owner;
    ASSERT_TRUE(thumbnails.shown(*items[0]));
    const Task task = runTask(
        &owner, [] { return 0; }, [](TaskOutcome<int>) {});
    thumbnails.making(items[0]->id(), task);
    // Hiding the row asks the task to stop and also forgets the request; were it kept, shown would
    // take the picture to be on its way and never ask again.
    thumbnails.hidden(items[0]->id());
    EXPECT_TRUE(task.stopRequested());
    EXPECT_FALSE(thumbnails.asked(items[0]->id()));
    EXPECT_TRUE(thumbnails.shown(*items[0])); // back in view, it is asked for again
    // The task is waited for before its owner goes out of scope.
    waitForTasks();
}
