#pragma once

#include "Lanes/DataLaneKind.h"

#include <vector>

namespace vexa::app {

// The Edit workspace's bottom panel: transport and clip bars (`headerHeight`), the
// trim strip's insets, filmstrip and ruler, and the visible lanes, which scroll when
// they do not fit.
struct PanelHeight {
    double headerHeight = 90;
    std::vector<DataLaneKind> laneKinds;
    double savedHeight = 0; // chosen by the user; 0 means automatic
    bool cropping = false;

    double automatic() const;
    double minimum() const;
    // A requested height kept above the minimum and, above it, 160 points (220
    // while cropping) below the workspace's height.
    double clamp(double height, double total) const;
    // The saved height, else the automatic one up to 55 % of the workspace, clamped.
    double height(double total) const;
};

} // namespace vexa::app
