/*
 * Writes small pictures of known size into a temporary folder and checks what StillImage::decode
 * and ImageMetadata::read make of them. A marked corner shows which way up a picture came out, so
 * a wrong turn is caught even when the size is right. For refusals, a good file is cut or patched,
 * or bytes are made up, and StillImageError is expected rather than some other exception. The
 * tests share no state: apart from one stored fixture, each writes its own files before reading
 * them.
 */
#include "platform/image/StillImage.h"

#include "platform/image/ImageMetadata.h"
#include "platform/image/Scaling.h"
#include "platform/image/StillImageError.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace vexa::image {
namespace {

using test::PhotoFormat;

TEST(StillImage, DecodesEachFormatUprightAtFullAndBoundedSize) {
    test::TemporaryFolder folder;
    const std::pair<PhotoFormat, const char*> formats[] = {
        {PhotoFormat::jpeg, "p.jpg"},  {PhotoFormat::losslessJpeg, "lossless.jpg"},
        {PhotoFormat::png, "p.png"},   {PhotoFormat::tiff, "p.tif"},
        {PhotoFormat::webp, "p.webp"}, {PhotoFormat::heic, "p.heic"}};
    for (const auto& [format, name] : formats) {
        const auto file = folder / name;
        test::writePhoto(file, format, 400, 300);
        const auto metadata = ImageMetadata::read(file);
        EXPECT_EQ(metadata.width, 400) << name;
        EXPECT_EQ(metadata.height, 300) << name;

        const auto full = StillImage::decode(file);
        EXPECT_EQ(full.width(), 400) << name;
        EXPECT_EQ(full.height(), 300) << name;
        // The trailing space belongs to the text markedCorner returns, so expected strings have to
        // keep it.
        EXPECT_EQ(test::markedCorner(full), "top-left ") << name;

        // The bound applies to the longer side and the other follows in proportion: 400 x 300 at
        // 100 gives 100 x 75.
        const auto small = StillImage::decode(file, 100);
        EXPECT_EQ(small.width(), 100) << name;
        EXPECT_EQ(small.height(), 75) << name;
        EXPECT_EQ(test::markedCorner(small), "top-left ") << name;
        EXPECT_EQ(StillImage::decode(file, 5000).width(), 400) << name << ": never enlarged";
    }
}

TEST(StillImage, AppliesTheExifOrientation) {
    test::TemporaryFolder folder;
    // The width is that of the upright picture at full size. Orientations 5, 6 and 8 swap the
    // sides, so 400 x 300 becomes 300 x 400. Orientation 5 mirrors about the diagonal and leaves
    // the mark at the top left, so there only the width shows that it was applied.
    const struct {
        int orientation;
        int width;
        const char* corner;
    } cases[] = {{1, 400, "top-left "},    {3, 400, "bottom-right "}, {6, 300, "top-right "},
                 {8, 300, "bottom-left "}, {2, 400, "top-right "},    {5, 300, "top-left "}};
    for (const auto& c : cases) {
        const auto file = folder / ("o" + std::to_string(c.orientation) + ".jpg");
        test::writePhoto(file, PhotoFormat::jpeg, 400, 300);
        test::writeExif(file, {.orientation = c.orientation});
        EXPECT_EQ(ImageMetadata::read(file).orientation, c.orientation);
        const auto image = StillImage::decode(file, 200);
        // The longer side is 400 whichever way the picture is turned, so a bound of 200 halves
        // both sides: 400 gives 200 and 300 gives 150.
        EXPECT_EQ(image.width(), c.width * 200 / 400) << c.orientation;
        EXPECT_EQ(std::max(image.width(), image.height()), 200) << c.orientation;
        EXPECT_EQ(test::markedCorner(image), c.corner) << "orientation " << c.orientation;
    }
}

// Mean difference of the colour components of two pictures of one size.
double meanDifference(const Image& a, const Image& b) {
    // Both pictures must have the same size, since b is read at a's rows and columns. The sum
    // covers all four bytes of a pixel, alpha included, and the bytes become int first so that a
    // negative difference keeps its sign until abs.
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            total += std::abs(int(a.row(y)[x]) - int(b.row(y)[x]));
    return total / (double(a.width()) * a.height() * 4);
}

TEST(StillImage, JpegDecodedAtReducedScaleMatchesTheFullPictureReduced) {
    test::TemporaryFolder folder;
    const auto file = folder / "camera.jpg";
    test::writeCameraJPEG(file, 800, 600);
    const auto full = StillImage::decode(file);
    // The sides follow from 800 pixels: 100 is exactly 1/8, 160 needs the 200 of 1/4, 400 is
    // exactly 1/2, and 500 is more than 1/2 can give. All four are multiples of 4, so side * 3 / 4
    // is exact.
    for (int side : {100, 160, 400, 500}) { // at 1/8, 1/4, 1/2 and full scale
        const auto small = StillImage::decode(file, side);
        ASSERT_EQ(small.width(), side);
        ASSERT_EQ(small.height(), side * 3 / 4);
        // The full picture is reduced to the size just decoded, so the two can be compared pixel
        // by pixel. A mean below 4 of 255 levels leaves room for rounding and for the different
        // ways of reducing.
        EXPECT_LT(meanDifference(small, scaled(view(full), small.width(), small.height(), ScaleFilter::box)),
                  4)
            << side;
    }
}

TEST(StillImage, RefusesCutAndOversizedJpegsButNotAMissingEndMarker) {
    test::TemporaryFolder folder;
    const auto file = folder / "camera.jpg";
    test::writeCameraJPEG(file, 320, 240);
    const auto bytes = test::readFile(file);

    // A JPEG closes with the two-byte marker FF D9; dropping it loses no picture data.
    test::writeFile(folder / "no-end.jpg", {bytes.begin(), bytes.end() - 2});
    EXPECT_EQ(StillImage::decode(folder / "no-end.jpg").width(), 320);

    test::writeFile(folder / "cut.jpg", {bytes.begin(), bytes.begin() + long(bytes.size() * 2 / 3)});
    EXPECT_THROW(StillImage::decode(folder / "cut.jpg"), StillImageError);
    // 40 is 1/8 of 320, so the cut must also be noticed when decoding at reduced scale.
    EXPECT_THROW(StillImage::decode(folder / "cut.jpg", 40), StillImageError);

    // The frame header (SOF0) claims 60000 x 60000: refused before any pixel is decoded.
    auto giant = bytes;
    // The search starts after the two-byte start marker, and the bound keeps i + 8 inside the
    // file. After FF C0 come two bytes of length and one of precision, then height at i + 5 and
    // width at i + 7, high byte first: 0xEA60 is 60000.
    for (size_t i = 2; i + 9 < giant.size(); ++i)
        if (giant[i] == 0xFF && giant[i + 1] == 0xC0) {
            giant[i + 5] = giant[i + 7] = 0xEA;
            giant[i + 6] = giant[i + 8] = 0x60;
            break;
        }
    test::writeFile(folder / "giant.jpg", giant);
    // Caught by hand because the message matters too: the refusal has to be about size, not about
    // damaged data.
    try {
        StillImage::decode(folder / "giant.jpg", 256);
        ADD_FAILURE() << "a 3600-megapixel JPEG decoded";
    } catch (const StillImageError& error) {
        EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos) << error.what();
    }
}

TEST(StillImage, HeicTurnedByItsContainerAtEverySizeBesideAStoredThumbnail) {
    test::TemporaryFolder folder;
    const struct {
        int orientation;
        const char* corner;
    } cases[] = {{1, "top-left "}, {3, "bottom-right "}, {6, "top-right "}, {8, "bottom-left "}};
    for (const auto& c : cases) {
        const auto file = folder / ("o" + std::to_string(c.orientation) + ".heic");
        // The last argument is the thumbnail's size. The requests below for 40 and 100 lie on
        // either side of 64, and both must come out turned the same way.
        test::writeHEIC(file, 200, 150, c.orientation, 64);
        // Orientations 6 and 8 swap the sides: 200 x 150 bounded to 40 is 40 x 30 before the turn
        // and 30 x 40 after it.
        const bool turned = c.orientation > 4;
        const auto small = StillImage::decode(file, 40);
        const auto large = StillImage::decode(file, 100);
        EXPECT_EQ(small.width(), turned ? 30 : 40) << c.orientation;
        EXPECT_EQ(large.width(), turned ? 75 : 100) << c.orientation;
        EXPECT_EQ(test::markedCorner(small), c.corner) << "small, orientation " << c.orientation;
        EXPECT_EQ(test::markedCorner(large), c.corner) << "large, orientation " << c.orientation;
    }
}

TEST(ImageMetadata, ReadsExifDatesPositionAndCameraAsStored) {
    test::TemporaryFolder folder;
    const auto file = folder / "exif.jpg";
    test::writePhoto(file, PhotoFormat::jpeg, 64, 48);
    test::writeExif(file, {.dateTimeOriginal = "2024:05:01 10:00:00",
                           .offsetTimeOriginal = "+02:00",
                           .dateTime = "2024:05:02 11:00:00",
                           .model = "HERO12 Black",
                           .latitude = 45.5,
                           .latitudeRef = "S",
                           .longitude = 122.25,
                           .longitudeRef = "W"});
    const auto metadata = ImageMetadata::read(file);
    EXPECT_EQ(metadata.dateTimeOriginal, "2024:05:01 10:00:00");
    EXPECT_EQ(metadata.offsetTimeOriginal, "+02:00");
    EXPECT_EQ(metadata.dateTime, "2024:05:02 11:00:00");
    EXPECT_EQ(metadata.model, "HERO12 Black");
    // The values stay positive although the references are S and W: the sign is left to whoever
    // combines the two. EXIF stores angles as fractions, hence the tolerance.
    EXPECT_NEAR(*metadata.gpsLatitude, 45.5, 1e-6);
    EXPECT_NEAR(*metadata.gpsLongitude, 122.25, 1e-6);
    EXPECT_EQ(metadata.gpsLatitudeRef, "S");
    EXPECT_EQ(metadata.gpsLongitudeRef, "W");
    // No orientation was written above, so it must read as absent rather than as a default of 1.
    EXPECT_FALSE(metadata.orientation);
}

TEST(StillImage, HostileFilesFailCleanly) {
    test::TemporaryFolder folder;
    const auto jpeg = folder / "good.jpg";
    test::writePhoto(jpeg, PhotoFormat::jpeg, 400, 300);
    const auto jpegBytes = test::readFile(jpeg);

    test::writePNGDeclaring(folder / "giant.png", 60000, 60000);
    EXPECT_EQ(ImageMetadata::read(folder / "giant.png").width, 60000) << "the header alone is read";
    test::writeFile(folder / "cut.jpg", {jpegBytes.begin(), jpegBytes.begin() + 200});
    test::writeFile(folder / "empty.jpg", {});
    test::writeFile(folder / "noise.jpg", std::vector<uint8_t>(5000, 0x5A));
    const auto heic = folder / "cut.heic";
    test::writePhoto(heic, PhotoFormat::heic, 64, 48);
    const auto heicBytes = test::readFile(heic);
    // Replaces the whole file with its first half, which works because its bytes were read
    // beforehand.
    test::writeFile(heic, {heicBytes.begin(), heicBytes.begin() + long(heicBytes.size() / 2)});

    // A fuzzing find: a RIFF size of 4 GB made exiv2 throw std::overflow_error.
    test::writeFile(folder / "riff-overflow.webp",
                    {0x52, 0x49, 0x46, 0x46, 0xFF, 0xFF, 0xFF, 0xFF, 0x57, 0x45, 0x42, 0x50, 0x56, 0x2F,
                     0xFD, 0xD8, 0x2F, 0xF8, 0xA1, 0xFF, 0xD7, 0x15, 0x7F, 0x24, 0xFF, 0x9B, 0xD7, 0x03,
                     0x00, 0x30, 0x60, 0x00, 0x00, 0xBF, 0xD0, 0xDA, 0xAA, 0xC9, 0x68, 0x00, 0x00});

    // The last name is never written, so a file that does not exist must fail with the same
    // exception type as a damaged one.
    for (const char* name :
         {"giant.png", "cut.jpg", "empty.jpg", "noise.jpg", "cut.heic", "riff-overflow.webp", "missing.jpg"})
        EXPECT_THROW(StillImage::decode(folder / name, 256), StillImageError) << name;
}

// A movie box claiming half a gigabyte, named as a photo: refused at once,
// without parsing the container by what it claims.
std::vector<uint8_t> movieHeaderClaimingHalfAGigabyte() {
    // Size, type, major brand and version, then four compatible brands, at
    // the start of 80 bytes made whole at once: GCC 12 at -O3 takes growing
    // the vector past these for a copy beyond its end.
    constexpr uint8_t header[] = {0x20, 0x00, 0x00, 0x00, 'f', 't', 'y', 'p', 'i', 's', 'o',
                                  'm',  0,    0,    2,    0,   'i', 's', 'o', 'm', 'i', 's',
                                  'o',  '2',  'a',  'v',  'c', '1', 'm', 'p', '4', '1'};
    // The first four header bytes are the box size, high byte first: 0x20000000 is 536,870,912,
    // while the file has just 80 bytes. The 48 bytes after the header stay zero.
    std::vector<uint8_t> bytes(80, 0);
    std::copy(std::begin(header), std::end(header), bytes.begin());
    return bytes;
}

TEST(StillImage, RefusesAMovieNamedAsAPhoto) {
    test::TemporaryFolder folder;
    // The same bytes go under three extensions, so the refusal cannot hang on the name.
    for (const char* name : {"ftyp.jpg", "ftyp.heic", "ftyp.png"}) {
        test::writeFile(folder / name, movieHeaderClaimingHalfAGigabyte());
        EXPECT_THROW(ImageMetadata::read(folder / name), StillImageError) << name;
        EXPECT_THROW(StillImage::decode(folder / name, 256), StillImageError) << name;
    }
}

TEST(StillImage, RefusesARealFileThatIsNoImage) {
    EXPECT_THROW(ImageMetadata::read(test::fixture("fit/Activity.fit")), StillImageError);
}

} // namespace
} // namespace vexa::image
