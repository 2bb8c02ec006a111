// The engine reading file: only JSONDecodeError may escape, and a reading
// that decodes encodes to bytes that decode to itself and encode alike.
#include "Engine/EngineAnalysis.h"
#include "support/JSONRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    fuzz::expectOnly<JSONDecodeError>([&] {
        const auto reading = EngineAnalysis::decoded(fuzz::text(data, size));
        const std::string encoded = reading.encoded();
        const auto again = EngineAnalysis::decoded(encoded);
        fuzz::check(again == reading, "a read reading decodes to itself after encoding");
        fuzz::check(again.encoded() == encoded, "equal readings encode to identical bytes");
    });
    return 0;
}
