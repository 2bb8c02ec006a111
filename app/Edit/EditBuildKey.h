#pragma once

#include "Widgets/OverlayConfig.h"

#include <string>

namespace vexa::app {

// Everything whose change rebuilds the Edit preview: the derived ride (by identity),
// the clip the overlay's scales cover, the overlay and the preset.
struct BuildKey {
    const void* ride = nullptr;
    double clipStart = 0;
    double clipEnd = 0;
    OverlayConfig overlay;
    std::string presetID;

    bool operator==(const BuildKey&) const = default;
};

} // namespace vexa::app
