#pragma once

#include "Align/RideAlignment.h"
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
}

namespace vexa::app::compare {

// What a comparison is made of, read from the model at one moment, so a build
// off the main thread (or an export started later) sees those values.
struct CompareInputs {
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
};

// None unless both rides of the pair are in the project.
std::optional<CompareInputs> compareInputs(const AppModel& model, const RideAlignment& alignment);

// The request at `renderSize` with the preset's frame-rate cap and safe insets:
// the layout resolved for that size, each lane's crop for its own shape.
// Missing framing sets (a damaged project) count as centred.
CompositionFactory::CompareRequest compareRequest(const CompareInputs& inputs, const ExportPreset& preset,
                                                  image::Size renderSize);

} // namespace vexa::app::compare
