#pragma once

#include "Widgets/OverlayColor.h"

namespace vexa::Zones {

// A training zone, counted from 1, with its colour.
struct Zone {
    int number = 1;
    OverlayColor color;
    bool operator==(const Zone&) const = default;
};

// Power zone of a value against the functional threshold power (watts).
Zone power(double watts, double ftp);
// Heart-rate zone of a value against the maximum heart rate (bpm).
Zone heartRate(double bpm, double max);

} // namespace vexa::Zones
