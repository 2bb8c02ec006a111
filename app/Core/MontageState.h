#pragma once

#include "Core/UUID.h"
#include "Render/ClipTransition.h"
#include "Render/MontageMetrics.h"
#include "app/Core/FreshPart.h"
#include "app/Core/TimelineClip.h"

#include <optional>
#include <vector>

namespace vexa::app {

// The montage the Timeline edits: its clips in order, how they join and fade,
// and the clip selected. Its commands are the model's timeline editing.
struct MontageState {
    std::vector<TimelineClip> timeline;
    ClipTransition defaultTransition = ClipTransition::cut;
    double startFade = 0;
    double endFade = 0;
    MontageMetrics montageMetrics = MontageMetrics::perClip;
    std::optional<UUID> selectedClipID;

    // A new project's: no clips, cuts, no fades. The metrics are the user's
    // choice and stay.
    MontageState forNewProject() const { return freshKeeping(*this, &MontageState::montageMetrics); }
};

} // namespace vexa::app
