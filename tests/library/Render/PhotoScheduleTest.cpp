#include "Render/PhotoSchedule.h"

#include "Project/PhotoCache.h"
#include "Render/PhotoWarmUp.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

bool decoded(const Photo& photo, int maxPixel) {
    return PhotoCache::shared().find(photo.pictureKey(maxPixel)) != nullptr;
}

TEST(PhotoSchedule, DecodesThePhotosAheadOfTheFramesDrawnNotOnlyTheFirst) {
    test::TemporaryFolder folder;
    std::vector<std::shared_ptr<const Photo>> photos;
    for (int i = 0; i < 6; ++i) {
        const auto file = folder / ("photo" + std::to_string(i) + ".jpg");
        test::writePhoto(file, test::PhotoFormat::jpeg, 64, 48);
        photos.push_back(Photo::load(file));
    }
    PhotoCache::shared().removeAll();
    // Photos at 0, 5, 30, 35, 60 and 300 s, given out of order.
    const std::vector<double> starts{300, 0, 5, 30, 35, 60};
    std::vector<PhotoSchedule::Entry> entries;
    for (size_t i = 0; i < starts.size(); ++i)
        entries.push_back({photos[i], 32, starts[i], starts[i] + 5});
    const PhotoSchedule schedule(entries);

    const auto showing = schedule.showing(4, 31);
    ASSERT_EQ(showing.size(), 3u); // the one ending at 5, the one at 5 and the one from 30
    EXPECT_EQ(showing[0]->start, 0);
    EXPECT_EQ(showing[2]->start, 30);
    EXPECT_TRUE(schedule.showing(10, 30).empty());

    // Drawing at 28 s decodes the photos of 30 and 35 s, and nothing far ahead.
    schedule.reach(28);
    PhotoWarmUp::wait();
    EXPECT_TRUE(decoded(*photos[3], 32));
    EXPECT_TRUE(decoded(*photos[4], 32));
    EXPECT_FALSE(decoded(*photos[5], 32));
    EXPECT_FALSE(decoded(*photos[0], 32));
    // A jump to the last photo's stretch decodes it too.
    schedule.reach(296);
    PhotoWarmUp::wait();
    EXPECT_TRUE(decoded(*photos[0], 32));
}

} // namespace
} // namespace vexa
