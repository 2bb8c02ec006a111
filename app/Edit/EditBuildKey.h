#pragma once

#include "Widgets/OverlayConfig.h"
#include "app/Preview/RideStamp.h"

#include <string>

namespace vexa::app {

// Everything whose change rebuilds the Edit preview: the derived ride,
// the clip the overlay's scales cover, the overlay and the preset.
struct BuildKey {
    RideStamp ride;
    double clipStart = 0;
    double clipEnd = 0;
    OverlayConfig overlay;
    std::string presetID;

    bool operator==(const BuildKey&) const = default;
};

} // namespace vexa::app
