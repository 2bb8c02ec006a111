#pragma once

#include "Audio/MusicBed.h"
#include "Audio/MusicSettings.h"
#include "Render/ExportPreset.h"
#include "Render/FramingSet.h"
#include "Render/MontageComposition.h"
#include "Render/MontageMetrics.h"
#include "Render/MontageSegment.h"
#include "Widgets/OverlayConfig.h"

#include <memory>
#include <vector>

namespace vexa::app {

// What a montage is made of as the project shows it: the clips with the
// framings of every shape (each has its own crops), the overlay, the fades,
// the figures' metrics and the song. Taken on the main thread
// (AppModel::montageRecipe, AppModel::photoRecipe), then used on any thread,
// so the previews, the export and a post's render make the same movie.
struct MontageRecipe {
    struct Clip {
        MontageSegment segment; // framed when a request lays it out
        FramingSet framings;
    };
    std::vector<Clip> clips = {};
    OverlayConfig overlay = {};
    double startFade = 0;
    double endFade = 0;
    MontageMetrics metrics = MontageMetrics::perClip;
    std::shared_ptr<const MusicBed> music = {}; // none: the rides' sound alone
    MusicSettings musicSettings = {};
    std::shared_ptr<const SnapshotProvider> maps = {}; // none: the plain panel

    // The request drawn at `width` × `height` pixels, every clip framed for
    // that shape, with the preset's frame-rate cap and safe area.
    CompositionFactory::MontageRequest request(const ExportPreset& preset, double width, double height) const;
};

} // namespace vexa::app
