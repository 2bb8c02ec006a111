#pragma once

#include "Render/ExportPreset.h"
#include "Render/ImageAdjustments.h"
#include "Widgets/OverlayConfig.h"
#include "app/Core/FreshPart.h"
#include "app/Core/WorkspaceChoices.h"

#include <optional>
#include <string>

namespace vexa::app {

// How the project's video looks and leaves: the overlay, the colour look and
// how the colour panel edits it, and the export preset.
struct LookState {
    OverlayConfig overlay;
    ImageAdjustments look;
    AdjustScope adjustScope = AdjustScope::clip;
    std::optional<ImageAdjustments> adjustClipboard;
    bool beforeAfter = false;
    std::string presetID = ExportPreset::defaultPreset().id;

    // A new project's: a plain look edited clip by clip. The overlay, the
    // copied adjustments, the before/after view and the preset stay.
    LookState forNewProject() const {
        return freshKeeping(*this, &LookState::overlay, &LookState::adjustClipboard, &LookState::beforeAfter,
                            &LookState::presetID);
    }
};

} // namespace vexa::app
