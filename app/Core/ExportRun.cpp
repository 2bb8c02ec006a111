#include "app/Core/ExportRun.h"

#include "Render/Exporter.h"
#include "app/Core/ExportFileName.h"

#include <optional>

namespace vexa::app {

QString ExportRun::perform(std::stop_token stop, const Progress& progress) const {
    std::optional<std::filesystem::path> working;
    try {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const BuiltComposition built = make(preset, stop);
        throwIfStopped(stop);
        working = ExportFileName::workingPath(folder, stem);
        (write ? write : Write(&Exporter::exportMovie))(built, preset, *working, stop, progress);
        throwIfStopped(stop);
        return QString::fromStdString(ExportFileName::claim(*working, folder, stem).string());
    } catch (...) {
        if (working) {
            std::error_code ignored;
            std::filesystem::remove(*working, ignored);
        }
        throw;
    }
}

} // namespace vexa::app
