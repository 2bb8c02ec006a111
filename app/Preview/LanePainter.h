#pragma once

#include "Core/ClosedRange.h"
#include "Lanes/DataLane.h"

#include <QColor>
#include <QSizeF>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace vexa::app {

// The colour of a camera scene class ("VEGE", "URBA", …); grey for any other code.
QColor sceneColor(const std::string& code);
// Gears cycle through six colours; gear 0 counts as 1.
QColor gearColor(int gear);

namespace LanePainter {

// Width of the lean lane's strip for its "R" and "L" marks, right of its trace.
inline constexpr double leanMarkStrip = 12;

// One run of equal, finite values over 2-point columns of a band lane.
struct BandRun {
    int firstColumn = 0;
    int columns = 0;
    float value = 0;
    double x() const { return 2.0 * firstColumn; }
    double width() const { return 2.0 * columns; }
    bool operator==(const BandRun&) const = default;
};

// A band's value as the whole number it stands for (a gear, a sound class), or
// none when it is no number an integer can hold.
std::optional<int> bandNumber(float value);
// Columns of 2 points across the width.
int columnCount(double width);
// The runs of a band lane, each column read at its middle time.
std::vector<BandRun> bandRuns(const DataLane& lane, ClosedRange window, double width);
// Paints a lane into a canvas of `size`: graph kinds as one bar per column, band
// kinds as coloured runs with short labels.
void paint(QPainter& painter, const DataLane& lane, DataLaneKind kind, ClosedRange window, QColor accent,
           QSizeF size);

} // namespace LanePainter
} // namespace vexa::app
