/*
 * Checks that RAW photos give the right metadata, decode upright and are refused with a clear
 * error when damaged. Each test writes tiny DNG files into its own temporary folder and reads them
 * back through ImageMetadata or StillImage. The damaged files derive mostly from one good file,
 * cut short or with a few bytes replaced in place, so each fails for one known reason.
 */
#include "platform/image/RawPhoto.h"

#include "platform/image/ImageMetadata.h"
#include "platform/image/StillImage.h"
#include "platform/image/StillImageError.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vexa::image {
namespace {

// Replaces the first run of `from` with `to` (same length).
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, const std::vector<uint8_t>& from,
                             const std::vector<uint8_t>& to) {
    // The pattern must be long enough that its first match is the intended one. If it isn't found,
    // the test is marked as failed and the bytes come back unchanged. A longer `to` could write
    // past the end.
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end());
    if (at != bytes.end()) std::copy(to.begin(), to.end(), at);
    return bytes;
}

// Lowest byte first: 60000 is 0xEA60, so it becomes 0x60, 0xEA, 0, 0.
std::vector<uint8_t> littleLong(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

TEST(RawPhoto, ReadsSizeOrientationDateAndCamera) {
    test::TemporaryFolder folder;
    const auto file = folder / "tiny.dng";
    test::writeDNG(file, 64, 48, 6, 32);
    const auto metadata = ImageMetadata::read(file);
    EXPECT_EQ(metadata.container, ImageMetadata::Container::raw);
    // The size is reported as stored, not as shown: orientation 6 would swap the sides.
    EXPECT_EQ(metadata.width, 64);
    EXPECT_EQ(metadata.height, 48);
    EXPECT_EQ(metadata.orientation, 6);
    EXPECT_EQ(metadata.dateTimeOriginal, "2024:05:01 10:00:00");
    EXPECT_EQ(metadata.make, "Vexa");
    EXPECT_EQ(metadata.model, "Tiny DNG");
    // Neither path exists, so the answer has to come from the name, and capitals in the extension
    // count too.
    EXPECT_TRUE(RawPhoto::isRawFile("a/B.CR3"));
    EXPECT_FALSE(RawPhoto::isRawFile("a/b.jpg"));
}

TEST(RawPhoto, DecodesUprightWithOrWithoutAPreview) {
    test::TemporaryFolder folder;
    const struct {
        // Where the picture's mark must appear once the orientation is applied: orientation 6
        // turns it a quarter clockwise, from top left to top right. The space at the end is part
        // of the text compared.
        int orientation;
        const char* corner;
    } cases[] = {{1, "top-left "}, {3, "bottom-right "}, {6, "top-right "}, {8, "bottom-left "}};
    for (const auto& c : cases)
        for (const std::optional<int> preview : {std::optional<int>(32), std::optional<int>()}) {
            // The name depends on the orientation alone, so the file without a preview replaces
            // the one with it.
            const auto file = folder / ("o" + std::to_string(c.orientation) + ".dng");
            test::writeDNG(file, 64, 48, c.orientation, preview);
            // Orientations 5 to 8 swap width and height.
            const bool turned = c.orientation > 4;
            // 16: a half-size demosaic; absent: the full one.
            for (const std::optional<int> side : {std::optional<int>(16), std::optional<int>()}) {
                const auto picture = StillImage::decode(file, side);
                // The photo is 4:3, so a longer side of 16 goes with 12 and 64 with 48. `side`
                // bounds the longer edge, whichever way the picture is turned.
                const int longer = side.value_or(64), shorter = longer * 3 / 4;
                EXPECT_EQ(picture.width(), turned ? shorter : longer);
                EXPECT_EQ(picture.height(), turned ? longer : shorter);
                EXPECT_EQ(test::markedCorner(picture), c.corner)
                    << "orientation " << c.orientation << ", preview " << preview.has_value() << ", side "
                    << side.value_or(0);
            }
        }
}

TEST(RawPhoto, RefusesDamagedFilesWithTheError) {
    test::TemporaryFolder folder;
    const auto file = folder / "good.dng";
    test::writeDNG(file, 64, 48, 1, 32);
    const auto bytes = test::readFile(file);
    test::writeFile(folder / "cut.dng", {bytes.begin(), bytes.begin() + long(bytes.size() / 2)});
    test::writeFile(folder / "empty.dng", {});
    test::writeFile(folder / "noise.nef", std::vector<uint8_t>(5000, 0x5A));
    // The mosaic's strip placed near the end of the file: its data runs out.
    const std::vector<uint8_t> stripAtStart = {0x11, 0x01, 4, 0, 1, 0, 0, 0, 8, 0, 0, 0};
    // The first eight bytes stay as they are and the last four, the strip's position, are
    // replaced, so the length doesn't change. The new position leaves just 100 bytes before the
    // end of the file.
    auto stripAtEnd = stripAtStart;
    const auto end = littleLong(uint32_t(bytes.size() - 100));
    std::copy(end.begin(), end.end(), stripAtEnd.begin() + 8);
    test::writeFile(folder / "short.dng", patched(bytes, stripAtStart, stripAtEnd));
    // The mosaic claims 60000 pixels a side.
    test::writeFile(folder / "giant.dng", patched(bytes, {0x00, 0x01, 4, 0, 1, 0, 0, 0, 64, 0, 0, 0},
                                                  {0x00, 0x01, 4, 0, 1, 0, 0, 0, 0x60, 0xEA, 0, 0}));
    // Reads back the file just written, so that the second side is changed on top of the first.
    // Starting from the good bytes again would lose the width.
    test::writeFile(folder / "giant.dng",
                    patched(test::readFile(folder / "giant.dng"), {0x01, 0x01, 4, 0, 1, 0, 0, 0, 48, 0, 0, 0},
                            {0x01, 0x01, 4, 0, 1, 0, 0, 0, 0x60, 0xEA, 0, 0}));

    // A mosaic of 2000 x 2000 pixels in a file of a few kilobytes.
    test::writeFile(folder / "claims.dng", patched(bytes, {0x00, 0x01, 4, 0, 1, 0, 0, 0, 64, 0, 0, 0},
                                                   {0x00, 0x01, 4, 0, 1, 0, 0, 0, 0xD0, 0x07, 0, 0}));
    // As above, with the second side added to the first. 2000 x 2000 is checked against the length
    // of the file, a different refusal from the one for 60000 a side.
    test::writeFile(folder / "claims.dng", patched(test::readFile(folder / "claims.dng"),
                                                   {0x01, 0x01, 4, 0, 1, 0, 0, 0, 48, 0, 0, 0},
                                                   {0x01, 0x01, 4, 0, 1, 0, 0, 0, 0xD0, 0x07, 0, 0}));

    // missing.dng is never written; for it just the name at the start of the message is checked,
    // not the reason that follows.
    const std::pair<const char*, const char*> cases[] = {
        {"cut.dng", "cannot read the RAW photo"},
        {"empty.dng", "cannot read the RAW photo"},
        {"noise.nef", "cannot read the RAW photo"},
        {"short.dng", "cannot read the RAW photo"},
        {"giant.dng", "image of 60000x60000 pixels is too large"},
        {"claims.dng", "RAW data of 2000x2000 pixels cannot fit in a file of"},
        {"missing.dng", "missing.dng: "}};
    for (const auto& [name, message] : cases)
        try {
            // A decode that succeeds goes on to the failure below. An exception of another type
            // isn't caught here and fails the test as well.
            const auto picture = StillImage::decode(folder / name);
            ADD_FAILURE() << name << " decoded as " << picture.width() << "x" << picture.height();
        } catch (const StillImageError& error) {
            const std::string text = error.what();
            // Searching backwards from position 0 can match only there, so the message must begin
            // with the file's name.
            EXPECT_EQ(text.rfind(name, 0), 0u) << text;
            EXPECT_NE(text.find(message), std::string::npos) << text;
        }
    EXPECT_THROW(ImageMetadata::read(folder / "cut.dng"), StillImageError);
}

} // namespace
} // namespace vexa::image
