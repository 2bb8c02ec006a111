/*
 * Reads back the engine readings saved for rides and words a notice about those that could not be
 * read. For each ride the names are tried in order until one gives a reading that matches the
 * ride's camera files; a file that fails to read is moved aside and noted, and the search goes on.
 */
#include "app/Core/StoredReadings.h"

#include "RideData/RideEngine.h"
#include "app/Core/ItemText.h"
#include "app/Core/MediaLoading.h"
#include "app/Core/SafeFiles.h"

#include <QDir>
#include <QStringList>
#include <exception>

namespace vexa::app {

StoredReadings StoredReadings::read(const std::vector<Files>& rides) {
    StoredReadings readings;
    for (const Files& ride : rides) {
        for (const auto& file : ride.names) {
            std::error_code error;
            // The link itself is asked for, not its target, so a link to nothing counts as there
            // and goes on to the read.
            if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) continue;
            std::shared_ptr<const EngineAnalysis> reading;
            try {
                reading = std::make_shared<const EngineAnalysis>(EngineAnalysis::read(file));
            } catch (const std::exception&) {
                // When the move fails too, the file is still listed, with no kept path, and the
                // notice says it was left.
                const auto kept = keepAside(pathText(file));
                readings.unreadable.push_back({file, kept ? std::optional(filePath(*kept)) : std::nullopt});
                continue;
            }
            if (!RideEngine::matches(*reading, *ride.camera)) continue;
            readings.found.emplace_back(ride.ride, std::move(reading));
            // One reading per ride: later names are not opened.
            break;
        }
    }
    return readings;
}

QString StoredReadings::notice() const {
    if (unreadable.empty()) return {};
    QStringList files;
    for (const Unreadable& file : unreadable) {
        const QString path = QDir::toNativeSeparators(pathText(file.file));
        files << (file.keptAs ? QStringLiteral("%1 (kept as %2)").arg(path, fileName(*file.keptAs))
                              : QStringLiteral("%1 (left as it is)").arg(path));
    }
    if (files.size() == 1)
        return QStringLiteral("Couldn't read the engine reading %1. Its ride opens without it; reading the "
                              "engine sound again makes a new one.")
            .arg(files.front());
    return QStringLiteral("Couldn't read the engine readings %1. Their rides open without them; reading the "
                          "engine sound again makes new ones.")
        .arg(joinedFirst(files, QStringLiteral(", ")));
}

} // namespace vexa::app
