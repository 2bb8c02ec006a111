// FIT activity files: only "not a FIT file" (VexaError) may escape, and a
// decoded activity is in time order.
#include "Activity/FIT.h"

#include "Core/VexaError.h"
#include "support/FuzzContract.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vexa::fuzz::expectOnly<vexa::VexaError>([&] {
        const auto activity = vexa::FIT::decode(std::span(data, size), "fuzz");
        if (activity)
            vexa::fuzz::check(std::is_sorted(activity->times.begin(), activity->times.end()),
                              "times in order");
    });
    return 0;
}
