// The music settings of a project: only JSONDecodeError may escape, and
// settings that read are written back to themselves.
#include "Audio/MusicSettings.h"
#include "support/JSONRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vexa::fuzz::expectJSONValueRoundTrip<vexa::MusicSettings>(vexa::fuzz::text(data, size), "music");
    return 0;
}
