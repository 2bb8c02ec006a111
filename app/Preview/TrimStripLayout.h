#pragma once

#include "Core/TimeFormat.h"

#include <QString>

// The trim strip's own measures, shared by the strip, its filmstrip and its ruler.
namespace vexa::app::trimstrip {

// Room above the filmstrip for timeline markers and the length label, whose tops
// sit this far above it, with two points to spare for their smoothed edges.
inline constexpr double topRoom = 20;
inline constexpr double markerTop = -15, markerHeight = 12;
inline constexpr double lengthLabelTop = -18, lengthLabelHeight = 15;
inline constexpr double bottomRoom = 12;
inline constexpr double buttonColumnWidth = 96;
// The lanes' scroll bar, narrow enough for the right grip's column.
inline constexpr double lanesBarWidth = 10;

inline QString clockText(double seconds, bool tenths) {
    return QString::fromStdString(TimeFormat::clock(seconds, tenths));
}

} // namespace vexa::app::trimstrip
