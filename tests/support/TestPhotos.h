#pragma once

#include "platform/image/Image.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vexa::test {

enum class PhotoFormat { jpeg, losslessJpeg, png, tiff, webp, heic };

// EXIF properties to write; absent ones are left out.
struct PhotoExif {
    std::optional<int> orientation{};
    std::optional<std::string> dateTimeOriginal{};
    std::optional<std::string> offsetTimeOriginal{};
    std::optional<std::string> dateTime{};
    std::optional<std::string> model{};
    std::optional<double> latitude{}; // magnitudes; the refs carry the hemisphere
    std::optional<std::string> latitudeRef{};
    std::optional<double> longitude{};
    std::optional<std::string> longitudeRef{};
};
// Writes a width x height photo whose top-left quadrant is red and the rest
// blue, so a test can tell which way up a decoded picture stands. HEIC carries
// the EXIF block given here; for the other formats use writeExif.
void writePhoto(const std::filesystem::path& file, PhotoFormat format, int width, int height,
                const PhotoExif& exif = {});

// A quadrant HEIC (as writePhoto) turned by the container's own rotation
// (EXIF orientation 1...8, stored as irot/imir), with a thumbnail fitting a
// thumbnailSide square where given.
void writeHEIC(const std::filesystem::path& file, int width, int height, int orientation,
               std::optional<int> thumbnailSide);

// A JPEG like a camera's: 4:2:0 at quality 90, gradients under grain, so it
// costs what a real photo costs to decode.
void writeCameraJPEG(const std::filesystem::path& file, int width, int height);

// A camera RAW in its simplest form: a DNG holding a width x height RGGB
// mosaic of the quadrant picture (12 bits in 16) with the given EXIF
// orientation, camera "Vexa" "Tiny DNG", taken "2024:05:01 10:00:00", and,
// where given, a JPEG preview previewWidth wide.
void writeDNG(const std::filesystem::path& file, int width, int height, int orientation,
              std::optional<int> previewWidth);

// Which quadrants of a decoded quadrant picture hold the red mark, as
// "top-left ", "top-right ", "bottom-left ", "bottom-right " joined.
std::string markedCorner(const image::Image& image);

// A small real PNG whose header claims another size (checksum kept valid).
void writePNGDeclaring(const std::filesystem::path& file, uint32_t width, uint32_t height);

// Adds EXIF properties to an existing JPEG with exiv2.
void writeExif(const std::filesystem::path& file, const PhotoExif& exif);

} // namespace vexa::test
