#pragma once

#include "platform/image/Image.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace vexa::image {

// JPEG decoding through libjpeg-turbo, straight to opaque BGRA.
struct JpegImage {
    // The picture as stored (no orientation applied), fitted to `longestSide`
    // like StillImage::decode. A small request is decoded at the smallest DCT
    // scale (1/2, 1/4, 1/8) that still covers it, then reduced. Absent for the
    // rare kinds libjpeg-turbo leaves out (12-bit and lossless), which FFmpeg
    // reads. Throws StillImageError naming `file` for a damaged, truncated or
    // oversized JPEG.
    static std::optional<Image> decode(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                                       std::optional<int> longestSide);
};

} // namespace vexa::image
