/*
 * Picks the export preset for an id and works out the reduced size a preview renders at.
 */
#include "app/Preview/PreviewSize.h"

#include <algorithm>
#include <cmath>

namespace vexa::app {

ExportPreset previewPreset(std::string_view presetID) {
    if (auto preset = ExportPreset::named(presetID)) return *preset;
    return ExportPreset::defaultPreset();
}

QSize previewRenderSize(int64_t width, int64_t height) {
    const double w = static_cast<double>(std::max<int64_t>(width, 0));
    const double h = static_cast<double>(std::max<int64_t>(height, 0));
    const double longer = std::max(w, h);
    const double scale = longer > 0 ? std::min(1280.0 / longer, 1.0) : 1.0;
    // For 2704×1520 the scale is about 0.473: 1520 becomes 719.5, half of that rounds to 360, and
    // doubling gives 720.
    auto even = [scale](double side) { return static_cast<int>(std::round(scale * side / 2) * 2); };
    return {even(w), even(h)};
}

} // namespace vexa::app
