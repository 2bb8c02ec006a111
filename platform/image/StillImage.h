#pragma once

#include "platform/image/Image.h"

#include <filesystem>
#include <optional>

namespace vexa::image {

// Decoding of photo files: JPEG through libjpeg-turbo, PNG, TIFF, WebP, GIF and
// BMP through FFmpeg's image decoders, HEIF through libheif, camera RAW
// through LibRaw (RawPhoto).
struct StillImage {
    // Largest picture decoded at full size, in pixels (about a 120-megapixel
    // photo); files declaring more are refused before any pixel is decoded.
    static constexpr int64_t maxSourcePixels = 120'000'000;
    static constexpr int maxSourceSide = 65'535;
    static constexpr uintmax_t maxFileBytes = 512ull << 20;

    // The first image of the file upright (EXIF orientation applied), scaled so
    // its longer side is at most `longestSide` (never enlarged; absent means
    // full size), as BGRA premultiplied. JPEG is decoded at a reduced scale
    // where that still covers the request. Throws StillImageError.
    static Image decode(const std::filesystem::path& file, std::optional<int> longestSide = std::nullopt);
};

} // namespace vexa::image
