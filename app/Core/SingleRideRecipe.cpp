/*
 * Gathers what a ride's clip is drawn from into one value, then turns that value into a
 * composition request. singleRide reads the model and the ride; request uses only the recipe and
 * its arguments.
 */
#include "app/Core/SingleRideRecipe.h"

#include "app/Core/AppModel.h"
#include "app/Core/MapPictures.h"

namespace vexa::app {

CompositionFactory::SingleRequest SingleRideRecipe::request(const ExportPreset& preset, double width,
                                                            double height) const {
    // The framing is looked up by the preset's size, not the drawn one, so a smaller preview gets
    // the export's framing.
    return {.ride = ride,
            .start = clip.lower,
            .duration = clip.upper - clip.lower,
            .overlay = overlay,
            .renderSize = {width, height},
            .maxFPS = preset.maxFPS,
            .safeInsets = preset.safeInsets,
            .framing =
                framings.framing(static_cast<double>(preset.width), static_cast<double>(preset.height)),
            .adjust = adjust,
            .maps = maps};
}

SingleRideRecipe AppModel::singleRide(const RideItem& ride) const {
    return {ride.ride(),
            ride.clip(),
            look_.overlay,
            ride.framings(),
            look_.look.combined(ride.adjust()),
            mapPictures(settings())};
}

} // namespace vexa::app
