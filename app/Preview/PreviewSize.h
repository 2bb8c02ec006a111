#pragma once

#include "Render/ExportPreset.h"

#include <QSize>
#include <string_view>

namespace vexa::app {

// The project's preset, or the default one when no preset has that id.
ExportPreset previewPreset(std::string_view presetID);

// A preset's size scaled so its longer side is at most 1280 pixels, each side
// rounded to an even number (halves away from zero); smaller presets keep
// their size, an odd side made even.
QSize previewRenderSize(int64_t width, int64_t height);

} // namespace vexa::app
