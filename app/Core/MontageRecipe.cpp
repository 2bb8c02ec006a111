#include "app/Core/MontageRecipe.h"

#include "app/Core/AppModel.h"
#include "app/Core/MapPictures.h"

#include <cmath>

namespace vexa::app {
namespace {

MontageRecipe::PixelSize pixelSize(double width, double height) {
    return {std::llround(width), std::llround(height)};
}

} // namespace

CompositionFactory::MontageRequest MontageRecipe::request(const ExportPreset& preset, double width,
                                                          double height) const {
    const auto laid = segments.find(pixelSize(width, height));
    return {.segments = laid == segments.end() ? std::vector<MontageSegment>{} : laid->second,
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

MontageRecipe AppModel::montageRecipe(const std::vector<image::Size>& sizes) const {
    MontageRecipe recipe{.overlay = overlay(),
                         .startFade = startFade(),
                         .endFade = endFade(),
                         .metrics = montageMetrics(),
                         .music = music() ? std::make_shared<const MusicBed>(*music()) : nullptr,
                         .musicSettings = musicSettings(),
                         .maps = mapPictures(settings())};
    for (const image::Size& size : sizes) {
        auto& laid = recipe.segments[pixelSize(size.width, size.height)];
        if (laid.empty()) laid = segments(size.width, size.height);
    }
    return recipe;
}

} // namespace vexa::app
