#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace vexa::image {

struct PictureSize {
    int64_t width = 0;
    int64_t height = 0;
    bool operator==(const PictureSize&) const = default;
};

// The picture size an HEVC decoder will allocate for an item, from the
// sequence parameter sets in its hvcC box (the largest when it holds several);
// absent when the box holds no readable one.
std::optional<PictureSize> hevcCodedSize(std::span<const uint8_t> hvcC);

// libheif checks the sizes the container declares (ispe), but allocates what
// the HEVC parameter sets code and, for a tiled picture, the canvas its grid
// data names (which it reads even from past the end of their box). Throws
// StillImageError when either is far larger than the item declares, when the
// grid data lies outside its box, or when decoding an item (a grid with all
// its tiles) would exceed StillImage::maxSourcePixels.
void checkHeifCodedSizes(const std::filesystem::path& file);

} // namespace vexa::image
