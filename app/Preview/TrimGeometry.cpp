/*
 * Maps between ride time and x on the trim strip, and places what is drawn or dragged there. x
 * runs from 0 at the window's lower time to the strip's width at its upper one; grips and ruler
 * labels may reach past the ends. Nothing is stored, so painting and hit testing agree when both
 * pass the same window and width.
 */
#include "app/Preview/TrimGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vexa::app::TrimGeometry {

namespace {
double length(ClosedRange window) {
    // The floor keeps xOf from dividing by zero for an empty window.
    return std::max(window.upper - window.lower, 0.001);
}
} // namespace

double xOf(double time, ClosedRange window, double width) {
    return width * (time - window.lower) / length(window);
}

double timeAt(double x, ClosedRange window, double width) {
    return window.lower +
           (window.upper - window.lower) * std::clamp(x, 0.0, std::max(width, 0.0)) / std::max(width, 1.0);
}

double stripHeight(std::optional<double> fillHeight, bool hasLanes) {
    if (!fillHeight || hasLanes) return defaultStripHeight;
    return std::clamp(*fillHeight - 22, defaultStripHeight, 180.0);
}

int tileCount(double width, double stripHeight) {
    const double tileWidth = stripHeight * 16 / 9;
    // Rounding up makes tiles 16:9 or narrower: 400 wide and 54 high gives 4.17, so 5 tiles.
    return std::max(1, static_cast<int>(std::ceil(width / tileWidth)));
}

std::vector<double> tileTimes(ClosedRange window, int count) {
    std::vector<double> times;
    const double l = window.upper - window.lower;
    for (int j = 0; j < count; ++j)
        times.push_back(window.lower + l * (j + 0.5) / count);
    return times;
}

QString tileRequestKey(ClosedRange window, int count) {
    // Edges count in half seconds: 10.2–20.4 s and 10.4–20.45 s with 5 tiles both give 20-40-5.
    return QStringLiteral("%1-%2-%3")
        .arg(static_cast<long long>(std::trunc(window.lower * 2)))
        .arg(static_cast<long long>(std::trunc(window.upper * 2)))
        .arg(count);
}

double tickStep(double windowLength) {
    static constexpr std::array steps{0.5,  1.0,   2.0,   5.0,   10.0,  15.0,  30.0,
                                      60.0, 120.0, 300.0, 600.0, 900.0, 1800.0};
    for (double step : steps) {
        // Takes the finest step with at most 8 intervals: a 60 s window passes over 5 s (12) and
        // takes 10 s (6).
        if (windowLength / step <= 8) return step;
    }
    return 3600;
}

std::vector<double> ticks(ClosedRange window) {
    const double step = tickStep(window.upper - window.lower);
    std::vector<double> result;
    for (double t = step * std::ceil(window.lower / step); t <= window.upper && result.size() < 1000;
         t += step) {
        result.push_back(t);
    }
    return result;
}

DragMode dragMode(double x, double xIn, double xOut) {
    const bool inZone = xIn - handleWidth - 6 <= x && x <= xIn + 5;
    const bool outZone = xOut - 5 <= x && x <= xOut + handleWidth + 6;
    // On a short clip the two zones overlap; the nearer edge wins and a tie goes to Out.
    if (inZone && outZone) return std::abs(x - xIn) < std::abs(x - xOut) ? DragMode::start : DragMode::end;
    if (inZone) return DragMode::start;
    if (outZone) return DragMode::end;
    return DragMode::scrub;
}

ClosedRange withIn(ClosedRange clip, double time) {
    // Out stays put and the clip keeps 0.5 s: 2–10 s with a time of 9.8 gives 9.5–10 s.
    return {std::min(std::max(time, 0.0), clip.upper - 0.5), clip.upper};
}

ClosedRange withOut(ClosedRange clip, double time, double duration) {
    return {clip.lower, std::max(std::min(time, duration), clip.lower + 0.5)};
}

std::optional<MarkerPlace> usedMarkerPlace(ClosedRange use, ClosedRange window, double width) {
    const double a = std::max(xOf(use.lower, window, width), 0.0);
    const double b = std::min(xOf(use.upper, window, width), width);
    if (!(b > 0 && a < width)) return std::nullopt;
    // Widened to 14 and pulled back inside: at width 400, a use from 398 to 400 is placed at 386.
    return MarkerPlace{std::min(width - 14, a), std::max(b - a, 14.0)};
}

bool addButtonFits(double xIn, double xOut, double width, std::optional<double> hoverX) {
    return xOut > 30 && xOut - xIn >= 34 && xIn < width - 30 && hoverX && xIn <= *hoverX && *hoverX <= xOut;
}

double lengthLabelX(double xIn, double xOut, double width) {
    return std::min(width - 56, std::max((xIn + xOut) / 2 - 28, 0.0));
}

double rulerLabelCentre(double x, double labelWidth, double width) {
    constexpr double margin = 2;
    const double reach = handleWidth - margin;
    const double least = -reach + labelWidth / 2, most = width + reach - labelWidth / 2;
    // std::clamp is undefined when its bounds cross, so a label too wide for the room is centred.
    if (least > most) return width / 2;
    return std::clamp(x, least, most);
}

bool isWholeRide(ClosedRange clip, double duration) {
    return clip.lower <= 0.01 && clip.upper >= duration - 0.01;
}

double speedY(double speed, double topSpeed, double height) {
    // Speed 0 lies at 0.92 of the height and a top speed of 1 or more at 0.12, leaving room above
    // and below.
    return height * (0.92 - 0.8 * speed / std::max(topSpeed, 1.0));
}

} // namespace vexa::app::TrimGeometry
