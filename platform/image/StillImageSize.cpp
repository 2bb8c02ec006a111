/*
 * Holds the size rules for decoding photos: which sources are refused, and what size a request
 * leads to.
 */
#include "platform/image/StillImageSize.h"

#include "platform/image/Scaling.h"
#include "platform/image/StillImage.h"
#include "platform/image/StillImageError.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vexa::image {

void checkSourceSize(const std::filesystem::path& file, int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) throw StillImageError(file, "image has no size");
    // The sides are tested first, so the product is only formed from values up to 65,535 and
    // cannot overflow.
    if (width > StillImage::maxSourceSide || height > StillImage::maxSourceSide ||
        width * height > StillImage::maxSourcePixels)
        throw StillImageError(file, "image of " + std::to_string(width) + "x" + std::to_string(height) +
                                        " pixels is too large");
}

std::pair<int, int> fittedSize(int width, int height, std::optional<int> longestSide) {
    const int longer = std::max(width, height);
    // A request of zero or less becomes 1, and one above the source is cut to it. Both sides must
    // be positive, or the bounds would cross.
    const int wanted = std::clamp(longestSide.value_or(longer), 1, std::min(longer, Image::maxSide));
    if (wanted == longer) return {width, height};
    const double scale = double(wanted) / double(longer);
    // A thin picture keeps at least one pixel: 5000x2 at 100 scales 2 to 0.04, raised to 1.
    return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

Image fitted(ImageView source, std::optional<int> longestSide) {
    const auto [width, height] = fittedSize(source.width, source.height, longestSide);
    if (width == source.width && height == source.height) return copy(source);
    return scaled(source, width, height, ScaleFilter::box);
}

} // namespace vexa::image
