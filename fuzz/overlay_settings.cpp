// The overlay settings of a project: only JSONDecodeError may escape, and
// settings that read are written back to themselves.
#include "Widgets/OverlayConfig.h"
#include "support/JSONRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vexa::fuzz::expectJSONValueRoundTrip<vexa::OverlayConfig>(vexa::fuzz::text(data, size), "overlay");
    return 0;
}
