/*
 * Works out how tall the stacked data lanes are and holds small display rules for them. Lanes are
 * either graphs or lower bands, and both the natural and the minimum height come from stack();
 * laneHeights() shares a given total between them.
 */
#include "app/Preview/DataLaneLayout.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::DataLaneLayout {

namespace {
double stack(const std::vector<DataLaneKind>& kinds, double graph, double band) {
    if (kinds.empty()) return 0;
    double sum = gap * static_cast<double>(kinds.size() - 1);
    for (DataLaneKind kind : kinds)
        sum += isBand(kind) ? band : graph;
    return sum;
}
} // namespace

bool isBand(DataLaneKind kind) {
    return kind == DataLaneKind::scene || kind == DataLaneKind::gear || kind == DataLaneKind::sounds;
}

double height(const std::vector<DataLaneKind>& kinds) {
    return stack(kinds, 34, 20);
}

double minimumHeight(const std::vector<DataLaneKind>& kinds) {
    return stack(kinds, 22, 14);
}

// Asks for no more than two graph lanes at their minimum, however many lanes there are.
double leastShownHeight(const std::vector<DataLaneKind>& kinds) {
    return std::min(minimumHeight(kinds), 2 * 22 + gap);
}

std::vector<double> laneHeights(const std::vector<DataLaneKind>& kinds, std::optional<double> total) {
    const double natural = height(kinds);
    const double gaps = kinds.empty() ? 0 : gap * static_cast<double>(kinds.size() - 1);
    // A total below the minimum is raised to it. The gaps come off first because they don't scale.
    const double available = std::max(total.value_or(natural), minimumHeight(kinds)) - gaps;
    double scale = available / std::max(natural - gaps, 1.0);
    const bool hasScene = std::find(kinds.begin(), kinds.end(), DataLaneKind::scene) != kinds.end();
    // A scene lane that isn't alone stops at 30, and the others share the rest. With a graph, a
    // scene and 108 available, the scale is 108 / 54 = 2, so the scene would get 40; it gets 30
    // and the graph 78.
    const bool capScene = hasScene && kinds.size() > 1 && scale * 20 > 30;
    if (capScene) scale = (available - 30) / std::max(natural - gaps - 20, 1.0);
    std::vector<double> heights;
    for (DataLaneKind kind : kinds) {
        if (capScene && kind == DataLaneKind::scene) {
            heights.push_back(30);
            continue;
        }
        const bool band = isBand(kind);
        // Heights are whole numbers. The tiny addition keeps a product such as 77.9999999999 from
        // being rounded down to 77.
        heights.push_back(std::max(band ? 14.0 : 22.0, std::floor(scale * (band ? 20.0 : 34.0) + 1e-9)));
    }
    return heights;
}

double playheadTop(double x, ClosedRange leading, ClosedRange trailing, double textLine) {
    constexpr double clearance = 3;
    auto crosses = [x](ClosedRange text) {
        // An empty range counts as no text. Text from 10 to 50 is crossed for x from 7 to 53, and
        // the playhead then starts 2 below the text line.
        return text.upper > text.lower && text.lower - clearance <= x && x <= text.upper + clearance;
    };
    return crosses(leading) || crosses(trailing) ? textLine + 2 : 0;
}

QString emptyMessage(DataLaneKind kind, bool loading) {
    // These two come before the loading check, so such lanes show their own message even while the
    // file is being read.
    if (fromActivity(kind)) return QStringLiteral("No activity data lined up");
    if (fromEngine(kind)) return QStringLiteral("Engine sound not analyzed (right-click the ride)");
    if (loading) return QStringLiteral("Reading…");
    return QStringLiteral("Not in this file");
}

bool needsCameraData(const std::vector<DataLaneKind>& kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [](DataLaneKind kind) { return !fromActivity(kind); });
}

} // namespace vexa::app::DataLaneLayout
