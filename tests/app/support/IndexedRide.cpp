/*
 * Writes a generated movie to disk, loads it as a ride, and builds a composition of such a ride
 * with its overlay emptied.
 */
#include "IndexedRide.h"

#include "Render/SingleComposition.h"
#include "support/TestMedia.h"

namespace vexa::app::test {

std::shared_ptr<const Ride> indexedRide(const std::filesystem::path& folder, media::MediaTime frameDuration,
                                        int frames, int rotationDegrees, int width, int height) {
    vexa::test::TestMovie movie;
    movie.width = width;
    movie.height = height;
    movie.frameDuration = frameDuration;
    movie.frameCount = frames;
    movie.rotationDegrees = rotationDegrees;
    // The name is fixed, so rides that must exist side by side need separate folders.
    const auto file = folder / "indexed.mp4";
    vexa::test::writeTestMovie(file, movie);
    return Ride::load({file});
}

BuiltComposition plainPreview(const std::shared_ptr<const Ride>& ride) {
    OverlayConfig overlay;
    // Leaves no widget over the frames, whatever a default overlay holds.
    overlay.widgets.clear();
    const auto size = ride->displaySize();
    // Playback runs from 0 to the full duration, so the whole ride is covered.
    return CompositionFactory::single({.ride = ride,
                                       .duration = ride->duration(),
                                       .overlay = overlay,
                                       .renderSize = {size.width, size.height},
                                       .playback = ClosedRange{0, ride->duration()}});
}

} // namespace vexa::app::test
