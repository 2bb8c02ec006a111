/*
 * Checks the adjustments proposed from sample pictures, then the sampling of those pictures from a
 * ride's video. The first half feeds flat grey images made by solid straight into adjustments, so
 * the expected numbers depend on no decoder. The second writes a real clip and lets frames read it
 * through a Ride.
 */
#include "Render/AutoAdjust.h"

#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <cstring>
#include <gtest/gtest.h>

namespace vexa {
namespace {

image::Image solid(int width, int height, uint8_t grey) {
    image::Image picture(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            // Four bytes make a pixel: three equal colour bytes, so the picture has no tint, then
            // a full fourth byte.
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = grey;
            row[4 * x + 3] = 255;
        }
    }
    return picture;
}

TEST(AutoAdjust, ProposalsFromFrameStatistics) {
    EXPECT_TRUE(AutoAdjust::adjustments({}).isIdentity());
    // Every picture is drawn 96 pixels wide: a sliver gives 96 pixels, too few to judge.
    EXPECT_TRUE(AutoAdjust::adjustments({image::Image(), solid(1000, 2, 118)}).isIdentity());

    // Fields not set here keep their defaults, so the comparison also demands that this mid grey
    // gets no exposure change.
    ImageAdjustments grey;
    grey.contrast = 17;
    grey.dehaze = 45;
    grey.vibrance = 30;
    EXPECT_EQ(AutoAdjust::adjustments({solid(192, 108, 118)}), grey);

    // A dark clip (median luminance about 0.1) is lifted by a full stop.
    const ImageAdjustments dark = AutoAdjust::adjustments({solid(192, 108, 26)});
    EXPECT_EQ(dark.exposure, 1);
    EXPECT_EQ(dark.dehaze, 0);
}

TEST(AutoAdjust, FramesAreSmallAndSkipWhatCannotBeRead) {
    test::TemporaryFolder folder;
    test::TestMovie movie;
    movie.width = 640;
    movie.height = 360;
    test::writeTestMovie(folder.path() / "clip.mp4", movie);

    Ride::Fields fields;
    Ride::Chapter chapter;
    chapter.url = folder.path() / "clip.mp4";
    chapter.duration = 2;
    fields.chapters.push_back(chapter);
    chapter.url = folder.path() / "missing.mp4";
    // push_back copied the first chapter, so this one keeps the 2 s duration and covers 2 to 4 s.
    chapter.start = 2;
    fields.chapters.push_back(chapter);
    const Ride ride(fields);

    const auto pictures = AutoAdjust::frames(ride, {0, 4}, 4);
    ASSERT_EQ(pictures.size(), 2u); // the second chapter's two samples fail
    // 640 by 360 is halved, keeping its shape.
    EXPECT_EQ(pictures[0].width(), 320);
    EXPECT_EQ(pictures[0].height(), 180);
    EXPECT_TRUE(AutoAdjust::frames(Ride(Ride::Fields{}), {0, 4}, 4).empty());
}

} // namespace
} // namespace vexa
