#pragma once

#include "Project/Ride.h"
#include "Render/BuiltComposition.h"
#include "platform/media/MediaTime.h"

#include <filesystem>
#include <memory>

namespace vexa::app::test {

// A ride of one test movie whose frames carry their index (tests/support/TestMedia.h).
std::shared_ptr<const Ride> indexedRide(const std::filesystem::path& folder, media::MediaTime frameDuration,
                                        int frames, int rotationDegrees = 0, int width = 320,
                                        int height = 240);
// The ride's preview composition without widgets, at the movie's own size.
BuiltComposition plainPreview(const std::shared_ptr<const Ride>& ride);

} // namespace vexa::app::test
