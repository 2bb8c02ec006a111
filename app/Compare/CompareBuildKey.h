#pragma once

#include "Align/RideAlignment.h"
#include "Align/SyncMark.h"
#include "Core/UUID.h"
#include "Render/CompareMode.h"
#include "Render/ImageAdjustments.h"
#include "Widgets/OverlayConfig.h"
#include "app/Core/WorkspaceChoices.h"
#include "app/Preview/RideStamp.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa::app {
class AppModel;
}

namespace vexa::app::compare {

// Everything the alignment of ride B to ride A depends on. A ride derived again
// realigns; marks count
// only under manual sync, so editing them under GPS realigns nothing.
struct AlignKey {
    std::optional<UUID> a = {};
    std::optional<UUID> b = {};
    std::vector<RideStamp> rides = {}; // A's derived ride, then B's, where the item exists
    double aStart = 0;
    double aEnd = 0;
    RideAlignment::Method sync = RideAlignment::Method::gps;
    std::vector<SyncMark> marks = {};

    bool operator==(const AlignKey&) const = default;
};

// Everything the preview composition depends on. `revision` counts the
// alignments assigned, so a new alignment with the same start of B (A's Out
// moved) still rebuilds.
struct CompareBuildKey {
    AlignKey align = {};
    std::optional<double> bStart = {};
    uint64_t revision = 0;
    CompareMode mode = CompareMode::race;
    LayoutChoice layout = LayoutChoice::automatic;
    CompareAudio audio = CompareAudio::a;
    std::array<QString, 2> names = {};
    OverlayConfig overlay = {};
    std::string presetID = {};
    std::array<ImageAdjustments, 2> adjust = {};

    bool operator==(const CompareBuildKey&) const = default;
};

// Whether a composition built for `shown` becomes one for `next` by drawing its
// overlay anew: only the names or the overlay's widgets differ (not its logo).
bool onlyRestyles(const CompareBuildKey& shown, const CompareBuildKey& next);

AlignKey alignKey(const AppModel& model);
CompareBuildKey buildKey(const AppModel& model, const std::optional<RideAlignment>& alignment,
                         uint64_t revision);

} // namespace vexa::app::compare
