#pragma once

#include "app/Core/FreshPart.h"

#include <QDateTime>
#include <cstdint>
#include <optional>
#include <string>

namespace vexa::app {

// What is on disk: the document as last saved or opened and when, and a
// count of finished exports so lists of the exports folder read it again.
struct SavedState {
    std::optional<std::string> savedSignature;
    std::optional<QDateTime> savedAt;
    int64_t exportsRevision = 0;

    // A new project was never saved; the exports count goes on.
    SavedState forNewProject() const { return freshKeeping(*this, &SavedState::exportsRevision); }
};

} // namespace vexa::app
