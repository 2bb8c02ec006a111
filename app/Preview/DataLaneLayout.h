#pragma once

#include "Core/ClosedRange.h"
#include "Lanes/DataLaneKind.h"

#include <QString>
#include <optional>
#include <vector>

namespace vexa::app::DataLaneLayout {

inline constexpr double gap = 3;
// Scene, gear and sounds are drawn as coloured runs and are shorter.
bool isBand(DataLaneKind kind);
// Natural height of a stack of lanes: 34 a graph, 20 a band, 3 between lanes.
double height(const std::vector<DataLaneKind>& kinds);
// Least height: 22 a graph, 14 a band, 3 between lanes.
double minimumHeight(const std::vector<DataLaneKind>& kinds);
// Least room the lanes' box takes: all of the lanes when they are few, else the
// first two graphs' worth, and the rest scroll.
double leastShownHeight(const std::vector<DataLaneKind>& kinds);
// Each lane's height in a stack asked to fill `total` (none: natural); lanes grow in
// proportion, a scene band beside other lanes stops at 30 points.
std::vector<double> laneHeights(const std::vector<DataLaneKind>& kinds, std::optional<double> total);
// Where a lane's playhead line at `x` starts: below the text line when it would
// cross the title and value (`leading`) or the summary (`trailing`), else at the top.
double playheadTop(double x, ClosedRange leading, ClosedRange trailing, double textLine);
// What an empty lane says instead of a graph.
QString emptyMessage(DataLaneKind kind, bool loading);
// Whether showing these lanes needs the camera's sensor streams (anything outside "Activity").
bool needsCameraData(const std::vector<DataLaneKind>& kinds);

} // namespace vexa::app::DataLaneLayout
