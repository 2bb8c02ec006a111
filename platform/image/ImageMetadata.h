#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexa::image {

// The properties of a photo file's first image, read without decoding its
// pixels. Values are as stored: the size before orientation, GPS magnitudes
// with their reference letters apart.
struct ImageMetadata {
    enum class Container { exif, heif, raw };

    Container container = Container::exif;
    int width = 0;
    int height = 0;
    // EXIF orientation 1...8; absent where the container applies its own
    // rotation (HEIF) or the file has none. Camera RAW files give 3, 6 or 8.
    std::optional<int> orientation;
    std::optional<std::string> dateTimeOriginal;
    std::optional<std::string> dateTime;
    std::optional<std::string> offsetTimeOriginal;
    std::optional<double> gpsLatitude;
    std::optional<double> gpsLongitude;
    std::optional<std::string> gpsLatitudeRef;
    std::optional<std::string> gpsLongitudeRef;
    std::optional<std::string> make;
    std::optional<std::string> model;

    // Throws StillImageError when the file is no image this platform reads.
    static ImageMetadata read(const std::filesystem::path& file);

    bool operator==(const ImageMetadata&) const = default;
};

// Whether the bytes start like a HEIF file (HEIC, AVIF).
bool isHEIF(const std::filesystem::path& file);

} // namespace vexa::image
