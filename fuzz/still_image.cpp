// Photo files with their metadata: only StillImageError may escape.
#include "platform/image/ImageMetadata.h"
#include "platform/image/StillImage.h"
#include "platform/image/StillImageError.h"
#include "support/FuzzContract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    const auto file = fuzz::inputFile(std::span(data, size), ".jpg");
    fuzz::expectOnly<image::StillImageError>([&] { (void)image::ImageMetadata::read(file); });
    // Runs apart from the metadata read, so a file whose metadata is refused with StillImageError
    // still has its picture decoded.
    fuzz::expectOnly<image::StillImageError>([&] {
        const image::Image picture = image::StillImage::decode(file, 64);
        // The limit holds for each side and includes 64 itself: 64 by 48 passes, 65 by 48 aborts.
        fuzz::check(picture.width() <= 64 && picture.height() <= 64, "the request bounds the size");
    });
    return 0;
}
