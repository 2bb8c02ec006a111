#pragma once

#include "Core/ClosedRange.h"

#include <QString>
#include <optional>
#include <vector>

namespace vexa::app::TrimGeometry {

inline constexpr double handleWidth = 13;
inline constexpr double defaultStripHeight = 56;
inline constexpr double rulerHeight = 19;

// x of a ride time on a filmstrip `width` points wide showing `window`; not clamped.
double xOf(double time, ClosedRange window, double width);
// The ride time under x, with x held to the filmstrip.
double timeAt(double x, ClosedRange window, double width);

// 56 points; with a fill height and no lanes, what the ruler leaves, within 56…180.
double stripHeight(std::optional<double> fillHeight, bool hasLanes);
// 16:9 tiles across the width, at least one.
int tileCount(double width, double stripHeight);
// The middle time of each tile.
std::vector<double> tileTimes(ClosedRange window, int count);
// What the filmstrip asks its cache for again when it changes: "40-80-5".
QString tileRequestKey(ClosedRange window, int count);

// At most about eight labels across the ruler.
double tickStep(double windowLength);
std::vector<double> ticks(ClosedRange window);

enum class DragMode { start, end, scrub };
// What a drag starting at x does: move In, move Out (ties go to Out) or scrub.
DragMode dragMode(double x, double xIn, double xOut);
// The clip after its In was dragged to `time`: In stays in 0 … Out − 0.5.
ClosedRange withIn(ClosedRange clip, double time);
// The clip after its Out was dragged to `time`: Out stays in In + 0.5 … duration.
ClosedRange withOut(ClosedRange clip, double time, double duration);

// Where a timeline-use marker sits: x and width, or none when it is off the strip.
struct MarkerPlace {
    double x = 0;
    double width = 0;
    bool operator==(const MarkerPlace&) const = default;
};
std::optional<MarkerPlace> usedMarkerPlace(ClosedRange use, ClosedRange window, double width);

// The hover add button shows only over a wide enough clip away from the strip's ends.
bool addButtonFits(double xIn, double xOut, double width, std::optional<double> hoverX);
// Left edge of the clip-length label above the frame.
double lengthLabelX(double xIn, double xOut, double width);
// Centre of a ruler label `labelWidth` wide for the tick at x: moved inward just enough
// that the first and last labels stay whole, 2 points inside the grips' room either side.
double rulerLabelCentre(double x, double labelWidth, double width);
// The whole ride counts as no clip: Clear is disabled.
bool isWholeRide(ClosedRange clip, double duration);

// y of a speed on the trace: 0 at 92 % of the height, the ride's top (at least 1) at 12 %.
double speedY(double speed, double topSpeed, double height);

} // namespace vexa::app::TrimGeometry
