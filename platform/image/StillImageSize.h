#pragma once

#include "platform/image/Image.h"
#include "platform/image/ImageView.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace vexa::image {

// Throws StillImageError unless a picture of width x height is within the
// limits of StillImage (checked before any pixel is decoded).
void checkSourceSize(const std::filesystem::path& file, int64_t width, int64_t height);

// The size a width x height picture is shown at for a request: longer side
// min(longestSide, longer source side, Image::maxSide), aspect kept; absent
// means full size.
std::pair<int, int> fittedSize(int width, int height, std::optional<int> longestSide);

// `source` reduced to fit the request (a plain copy when it already fits).
Image fitted(ImageView source, std::optional<int> longestSide);

} // namespace vexa::image
