#pragma once

#include "Audio/MusicBed.h"
#include "Audio/MusicSettings.h"
#include "Render/ExportPreset.h"
#include "Render/MontageComposition.h"
#include "Render/MontageMetrics.h"
#include "Render/MontageSegment.h"
#include "Widgets/OverlayConfig.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vexa::app {

// What the timeline's montage is made of as the project shows it: the clips
// laid out at each output size asked for (every shape has its own crops), the
// overlay, the fades, the figures' metrics and the song. Taken on the main
// thread (AppModel::montageRecipe), then used on any thread, so the preview,
// the export and a post's render make the same movie.
struct MontageRecipe {
    using PixelSize = std::pair<int64_t, int64_t>;
    std::map<PixelSize, std::vector<MontageSegment>> segments = {};
    OverlayConfig overlay = {};
    double startFade = 0;
    double endFade = 0;
    MontageMetrics metrics = MontageMetrics::perClip;
    std::shared_ptr<const MusicBed> music = {}; // none: the rides' sound alone
    MusicSettings musicSettings = {};
    std::shared_ptr<const SnapshotProvider> maps = {}; // none: the plain panel

    // The request drawn at `width` × `height` pixels with the preset's
    // frame-rate cap and safe area; without clips unless that size was laid out.
    CompositionFactory::MontageRequest request(const ExportPreset& preset, double width, double height) const;
};

} // namespace vexa::app
