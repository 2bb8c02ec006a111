// GPX and TCX documents, read as activities and as external GPS tracks: only
// the parse error (VexaError) may escape.
#include "Activity/TrackXML.h"
#include "Core/VexaError.h"
#include "Telemetry/GPXTrack.h"
#include "support/FuzzContract.h"

#include <algorithm>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vexa::fuzz::expectOnly<vexa::VexaError>([&] {
        const auto activity = vexa::TrackXML::decode(text, "fuzz");
        // An empty result is accepted as well as a VexaError; times are checked only when an
        // activity was read.
        if (activity)
            vexa::fuzz::check(std::is_sorted(activity->times.begin(), activity->times.end()),
                              "times in order");
    });
    // A VexaError from the activity read ends only that lambda, so the same text is still tried as
    // a GPS track.
    vexa::fuzz::expectOnly<vexa::VexaError>([&] {
        const auto points = vexa::GPX::parse(text);
        // Comparing with < lets neighbours share a date: 5, 5, 7 passes, while 5, 7, 6 aborts.
        vexa::fuzz::check(std::is_sorted(points.begin(), points.end(),
                                         [](const auto& a, const auto& b) { return a.date < b.date; }),
                          "points in date order");
    });
    return 0;
}
