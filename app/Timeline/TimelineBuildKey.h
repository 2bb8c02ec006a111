#pragma once

#include "Audio/MusicSettings.h"
#include "Core/UUID.h"
#include "Render/ClipTransition.h"
#include "Render/ImageAdjustments.h"
#include "Render/MontageMetrics.h"
#include "Widgets/OverlayConfig.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexa::app {
class AppModel;
}

namespace vexa::app::timeline {

// Numbers in the keys compare exactly, but a value that is not a number equals
// another such value: otherwise one stray NaN would rebuild on every redraw.
bool sameNumber(double a, double b);

// What one timeline clip adds to the preview's key. Its id, crops and transition are
// not in it: crops reach the picture live, the transition is in the montage's list.
struct ClipKey {
    UUID source;
    const void* ride = nullptr; // the ride item's derived ride, by identity; none for a photo
    double start = 0;
    double end = 0;
    bool slowZoom = false;

    bool operator==(const ClipKey& other) const;
};

// Everything whose change rebuilds the timeline preview. The selection, the playhead,
// the crops and the modes are not in it, so they never rebuild.
struct TimelineBuildKey {
    std::vector<ClipKey> clips;
    OverlayConfig overlay;
    std::string presetID;
    std::vector<ClipTransition> transitions; // resolved, one per clip
    double startFade = 0;
    double endFade = 0;
    MontageMetrics metrics = MontageMetrics::perClip;
    std::optional<std::filesystem::path> music;
    MusicSettings musicSettings;
    std::vector<ImageAdjustments> adjust; // the look combined with each source's own

    bool operator==(const TimelineBuildKey& other) const;
};

// The key of the model as it stands.
TimelineBuildKey buildKey(const AppModel& model);

} // namespace vexa::app::timeline
