/*
 * Checks where a logo lands on a frame, how its size and opacity are limited, and when its file is
 * read again. Placing takes the overlay settings, the frame size and the insets, and returns both
 * the rectangle and a picture already scaled to it, or nothing if the logo cannot be drawn.
 * Loading keeps decoded files in a cache that the overlay's own source image shares, so the tests
 * change files on disk between loads.
 */
#include "Widgets/LogoPainter.h"

#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace vexa {
namespace {

TEST(LogoPainter, PlacesByTheFrameUnit) {
    test::TemporaryFolder folder;
    test::writePhoto(folder / "square.png", test::PhotoFormat::png, 64, 64);
    LogoOverlay logo;
    logo.path = (folder / "square.png").string();
    logo.position = LogoOverlay::Position::bottomRight;
    const auto hd = LogoPainter::place(logo, {1920, 1080}, {});
    ASSERT_TRUE(hd);
    // The default size 0.18 is a share of 1080: 194.4 rounds to 194. The margin is 40, so x is
    // 1920 - 40 - 194 = 1686 and y is 1080 - 40 - 194 = 846. At twice the frame size the margin
    // doubles to 80 and 388.8 rounds to 389.
    EXPECT_EQ(hd->rect, (image::Rect{1686, 846, 194, 194}));
    EXPECT_EQ(hd->image->width(), 194);
    const auto uhd = LogoPainter::place(logo, {3840, 2160}, {});
    ASSERT_TRUE(uhd);
    EXPECT_EQ(uhd->rect, (image::Rect{3371, 1691, 389, 389}));

    logo.position = LogoOverlay::Position::center;
    logo.size = 0.01; // drawn as 0.05
    const auto centre = LogoPainter::place(logo, {1920, 1080}, image::Insets{0.4, 0, 0, 0});
    ASSERT_TRUE(centre);
    // 0.05 × 1080 = 54, and (1920 - 54) / 2 = 933.
    EXPECT_EQ(centre->rect, (image::Rect{933, 513, 54, 54})) << "the centre ignores the insets";

    logo.position = LogoOverlay::Position::topLeft;
    EXPECT_FALSE(LogoPainter::place(logo, {1920, 1080}, image::Insets{0, 0.48, 0, 0.48}))
        << "no room inside the margin";
    // The insets are empty again here, so only the missing file can make this fail.
    logo.path = (folder / "missing.png").string();
    EXPECT_FALSE(LogoPainter::place(logo, {1920, 1080}, {}));
}

TEST(LogoPainter, WideLogoAndOpacity) {
    test::TemporaryFolder folder;
    test::writePhoto(folder / "wide.png", test::PhotoFormat::png, 200, 50);
    LogoOverlay logo;
    logo.path = (folder / "wide.png").string();
    logo.size = 0.9;
    logo.opacity = 1.5;
    const auto placed = LogoPainter::place(logo, {1080, 1920}, {});
    ASSERT_TRUE(placed);
    // The size is held at 0.6 of the shorter side: 0.6 × 1080 = 648. The height follows the
    // picture's 4:1 shape, 648 / 4 = 162.
    EXPECT_EQ(placed->rect.width, 648);
    EXPECT_EQ(placed->rect.height, 162);
    // Byte 3 of a pixel is its alpha; row 80 is about the middle of the 162 rows.
    EXPECT_EQ(placed->image->row(80)[3], 255) << "opacity above 1 draws opaque";
    logo.opacity = -1;
    EXPECT_EQ(LogoPainter::place(logo, {1080, 1920}, {})->image->row(80)[3], 0);
    logo.opacity = 0.5;
    EXPECT_NEAR(LogoPainter::place(logo, {1080, 1920}, {})->image->row(80)[3], 128, 1);
}

TEST(LogoPainter, FileChangedOnDiskIsReadAgain) {
    test::TemporaryFolder folder;
    const auto file = folder / "logo.png";
    test::writePhoto(file, test::PhotoFormat::png, 40, 20);
    const auto first = LogoPainter::load(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(LogoPainter::load(file), first) << "cached";
    test::writePhoto(file, test::PhotoFormat::png, 30, 30);
    // The time is moved by hand because two writes in quick succession could otherwise carry the
    // same one.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    const auto second = LogoPainter::load(file);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->width(), 30);

    // Rewritten within the same second, and with its time set back: the
    // sub-second time or the size tells the files apart.
    const auto written = std::filesystem::last_write_time(file);
    test::writePhoto(file, test::PhotoFormat::png, 24, 24);
    std::filesystem::last_write_time(file, written + std::chrono::milliseconds(1));
    EXPECT_EQ(LogoPainter::load(file)->width(), 24);
    test::writePhoto(file, test::PhotoFormat::png, 240, 24);
    // The time is the same as for the 24 × 24 file, so here only the size can reveal the change.
    std::filesystem::last_write_time(file, written + std::chrono::milliseconds(1));
    EXPECT_EQ(LogoPainter::load(file)->width(), 240);

    LogoOverlay logo;
    logo.path = file.string();
    EXPECT_EQ(logo.sourceImage(), LogoPainter::load(file)) << "through the same cache";
    // The stream is a temporary, so the file is closed by the end of this statement and complete
    // before it is loaded.
    std::ofstream(folder / "broken.png") << "not a picture";
    logo.path = (folder / "broken.png").string();
    EXPECT_FALSE(logo.sourceImage());
    EXPECT_FALSE(LogoPainter::load(folder / "broken.png"));
}

} // namespace
} // namespace vexa
