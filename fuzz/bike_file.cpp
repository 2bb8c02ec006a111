// A bike file: nothing escapes, and a bike that reads is usable and reads
// back the same from its own JSON.
#include "Engine/BikeFile.h"
#include "support/FuzzContract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto bike = BikeFile::decoded(text);
    if (!bike) return 0;
    fuzz::check(BikeFile::isUsable(*bike), "a bike that reads is usable");
    fuzz::check(BikeFile::decoded(bike->toJSON().dump()) == bike, "a bike reads back from its own JSON");
    return 0;
}
