#pragma once

#include "app/Core/FreshPart.h"
#include "app/Core/ModelRequests.h"

#include <QStringList>
#include <optional>

namespace vexa::app {

// The sheets and questions the model asks for: the Save Project sheet, the
// files waiting for it before they are imported, and the Copy Media question.
struct PromptState {
    std::optional<SaveSheetRequest> saveSheet;
    std::optional<QStringList> pendingImport;
    std::optional<MediaSummary> copyMediaPrompt;

    // A new project has no files waiting; a sheet or question on screen stays.
    PromptState forNewProject() const {
        return freshKeeping(*this, &PromptState::saveSheet, &PromptState::copyMediaPrompt);
    }
};

} // namespace vexa::app
