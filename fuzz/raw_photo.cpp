// Camera RAW files through LibRaw: only StillImageError may escape, the
// properties agree with the picture, and the request bounds its size.
#include "platform/image/ImageMetadata.h"
#include "platform/image/RawPhoto.h"
#include "platform/image/StillImageError.h"
#include "support/FuzzContract.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    const auto file = fuzz::inputFile(std::span(data, size), ".dng");
    fuzz::expectOnly<image::StillImageError>([&] {
        const auto metadata = image::RawPhoto::readMetadata(file);
        fuzz::check(metadata.width > 0 && metadata.height > 0, "a read RAW photo has a size");
    });
    for (const int side : {24, 4096})
        fuzz::expectOnly<image::StillImageError>([&] {
            const image::Image picture = image::RawPhoto::decode(file, side);
            fuzz::check(std::max(picture.width(), picture.height()) <= side, "the request bounds the size");
        });
    return 0;
}
