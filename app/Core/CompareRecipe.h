#pragma once

#include "Align/RideAlignment.h"
#include "Core/UUID.h"
#include "Project/Ride.h"
#include "Render/CompareComposition.h"
#include "Render/ExportPreset.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "Widgets/OverlayConfig.h"
#include "app/Core/WorkspaceChoices.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vexa::app {

class AppModel;

// What a comparison is made of as the project shows it, read from the model
// at one moment (AppModel::compareRecipe), so a preview build off the main
// thread, an export started later and a post's render draw it alike.
struct CompareRecipe {
    std::shared_ptr<const Ride> a = {};
    std::shared_ptr<const Ride> b = {};
    RideAlignment alignment = {};
    CompareMode mode = CompareMode::race;
    LayoutChoice layout = LayoutChoice::automatic;
    OverlayConfig overlay = {};
    CompareAudio audio = CompareAudio::a;
    std::pair<QString, QString> names = {};
    std::vector<FramingSet> framings = {}; // A's, then B's
    std::pair<ImageAdjustments, ImageAdjustments> adjustments = {};
    std::shared_ptr<const SnapshotProvider> maps = {};

    // The request at `renderSize` with the preset's frame-rate cap and safe
    // insets: the layout resolved for that size, each lane's crop for its own
    // shape. Missing framing sets (a damaged project) count as centred.
    CompositionFactory::CompareRequest request(const ExportPreset& preset, image::Size renderSize) const;
};

// The two lanes' arrangement for an output size: Auto stacks a frame taller
// than wide and puts a square or landscape one side by side.
CompareLayout resolvedLayout(LayoutChoice choice, double width, double height);

// A side's colour adjustments: the ride's own combined with the project look;
// none for a missing ride.
ImageAdjustments sideAdjustments(const AppModel& model, const std::optional<UUID>& rideID);

} // namespace vexa::app
