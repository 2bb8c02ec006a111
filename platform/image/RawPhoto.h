#pragma once

#include "platform/image/Image.h"
#include "platform/image/ImageMetadata.h"

#include <filesystem>
#include <optional>

namespace vexa::image {

// Camera RAW photos (DNG, CR2, CR3, NEF, ARW, RAF, ORF, RW2) through LibRaw.
struct RawPhoto {
    // Whether the file name's extension names a camera RAW format.
    static bool isRawFile(const std::filesystem::path& file);

    // Size as stored, orientation, capture date, position and camera, without
    // decoding pixels. Throws StillImageError.
    static ImageMetadata readMetadata(const std::filesystem::path& file);

    // The photo upright, fitted to `longestSide` like StillImage::decode,
    // demosaiced (at half size where that covers it). Throws StillImageError.
    static Image decode(const std::filesystem::path& file, std::optional<int> longestSide);
};

} // namespace vexa::image
