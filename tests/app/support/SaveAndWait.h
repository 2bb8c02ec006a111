#pragma once

#include "app/Files/ProjectFiles.h"

#include <QCoreApplication>
#include <optional>

namespace vexa::app::test {

// Saves `file` and hands over the save's outcome: whether it was written.
inline bool saveAndWait(ProjectFiles& files, const QString& file) {
    std::optional<bool> written;
    files.saveProject(file, [&written](bool saved) { written = saved; });
    while (!written) {
        waitForTasks();
        QCoreApplication::sendPostedEvents();
    }
    return *written;
}

} // namespace vexa::app::test
