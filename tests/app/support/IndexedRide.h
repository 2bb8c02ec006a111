#pragma once

#include "Project/Ride.h"
#include "Render/BuiltComposition.h"
#include "platform/media/MediaTime.h"

#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace vexa::app {
class AppModel;
class RideItem;
} // namespace vexa::app

namespace vexa::app::test {

// A ride of one test movie whose frames carry their index (tests/support/TestMedia.h).
std::shared_ptr<const Ride> indexedRide(const std::filesystem::path& folder, media::MediaTime frameDuration,
                                        int frames, int rotationDegrees = 0, int width = 320,
                                        int height = 240);
// The ride's preview composition without widgets, at the movie's own size.
BuiltComposition plainPreview(const std::shared_ptr<const Ride>& ride);
// What the window passes in for the Edit inspector's Engine tab: a label named
// "engineTabStandIn".
QWidget* engineTabStandIn(AppModel& model, RideItem& ride, std::function<double()> playhead, QWidget* parent);

} // namespace vexa::app::test
