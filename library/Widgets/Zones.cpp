/*
 * Sorts a power or heart-rate reading into a training zone by dividing it by the reference and
 * taking the first table row whose limit lies above the result.
 */
#include "Widgets/Zones.h"

#include <span>

namespace vexa::Zones {
namespace {

struct Row {
    // Exclusive upper limit; rows must ascend, as the first match wins.
    double below;
    OverlayColor color;
};

constexpr OverlayColor grey{0.62, 0.62, 0.62, 1};
constexpr OverlayColor blue{0.25, 0.56, 0.95, 1};
constexpr OverlayColor green{0.33, 0.78, 0.36, 1};
constexpr OverlayColor yellow{0.98, 0.78, 0.18, 1};
constexpr OverlayColor orange{1.0, 0.5, 0.12, 1};
constexpr OverlayColor red{0.92, 0.22, 0.2, 1};
constexpr OverlayColor purple{0.62, 0.38, 0.95, 1};

constexpr Row powerRows[] = {{0.55, grey},   {0.76, blue},   {0.91, green},
                             {1.06, yellow}, {1.21, orange}, {1.51, red}};
constexpr Row heartRows[] = {{0.6, grey}, {0.7, blue}, {0.8, green}, {0.9, orange}};

// A reference of 1 or less leaves the value as the ratio; NaN falls to the last zone.
Zone classify(double value, double reference, std::span<const Row> rows, OverlayColor last) {
    // 200 W against 250 gives 0.8, past 0.76 but below 0.91, so zone 3, green.
    const double x = reference > 1 ? value / reference : value;
    for (size_t i = 0; i < rows.size(); ++i)
        if (x < rows[i].below) return {static_cast<int>(i) + 1, rows[i].color};
    // No row matched: zone 7 for power, 5 for heart rate.
    return {static_cast<int>(rows.size()) + 1, last};
}

} // namespace

Zone power(double watts, double ftp) {
    return classify(watts, ftp, powerRows, purple);
}

Zone heartRate(double bpm, double max) {
    return classify(bpm, max, heartRows, red);
}

} // namespace vexa::Zones
