/*
 * Collects what a montage or a single photo needs into a MontageRecipe, and turns a recipe into a
 * render request for one size. The AppModel methods copy the model's state into the recipe;
 * request then works from the recipe alone, so one recipe can serve several output shapes.
 */
#include "app/Core/MontageRecipe.h"

#include "app/Core/AppModel.h"
#include "app/Core/MapPictures.h"
#include "app/Core/PhotoItem.h"

#include <algorithm>
#include <cmath>

namespace vexa::app {

CompositionFactory::MontageRequest MontageRecipe::request(const ExportPreset& preset, double width,
                                                          double height) const {
    std::vector<MontageSegment> segments;
    segments.reserve(clips.size());
    for (const Clip& clip : clips) {
        segments.push_back(clip.segment);
        // Set on the copy, so the recipe's clip keeps its framings for the next shape: 1920 × 1080
        // and 1080 × 1920 can each get their own crop.
        segments.back().framing = clip.framings.framing(width, height);
    }
    return {.segments = std::move(segments),
            .overlay = overlay,
            .renderSize = {width, height},
            .maxFPS = preset.maxFPS,
            .safeInsets = preset.safeInsets,
            .startFade = startFade,
            .endFade = endFade,
            .metrics = metrics,
            .music = music,
            .musicSettings = musicSettings,
            .maps = maps};
}

MontageRecipe AppModel::montageRecipe() const {
    MontageRecipe recipe{.overlay = overlay(),
                         .startFade = startFade(),
                         .endFade = endFade(),
                         .metrics = montageMetrics(),
                         .music = music() ? std::make_shared<const MusicBed>(*music()) : nullptr,
                         .musicSettings = musicSettings(),
                         .maps = mapPictures(settings())};
    // Centred: each request frames them for its shape.
    const std::vector<std::optional<MontageSegment>> segments = clipSegments();
    // Segments match the timeline by index, and clips without one are skipped. If the second of
    // three has none, the recipe holds the first and third, each with its own framings.
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i]) recipe.clips.push_back({*segments[i], montage_.timeline[i].framings});
    return recipe;
}

MontageRecipe AppModel::photoRecipe(const PhotoItem& photo) const {
    // NaN and infinity become 0, as does a negative duration: -2 gives 0, 4.5 stays 4.5.
    const double duration = std::isfinite(photo.duration()) ? std::max(photo.duration(), 0.0) : 0.0;
    const MontageSegment segment(photo.photo(), duration, {}, photo.slowZoom(),
                                 look_.look.combined(photo.adjust()), ClipTransition::cut);
    // Fields not named keep their defaults: no fades, no music and per-clip metrics.
    return {.clips = {{segment, photo.framings()}}, .overlay = overlay(), .maps = mapPictures(settings())};
}

} // namespace vexa::app
