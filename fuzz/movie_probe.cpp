// Movie probing for import: only MediaError may escape.
#include "platform/media/Asset.h"
#include "platform/media/MediaError.h"
#include "support/FuzzContract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    const auto file = fuzz::inputFile(std::span(data, size), ".mp4");
    fuzz::expectOnly<media::MediaError>([&] { (void)media::Asset::open(file); });
    return 0;
}
