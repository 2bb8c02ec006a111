#pragma once

#include "Core/UUID.h"
#include "Engine/EngineAnalysis.h"
#include "Project/Ride.h"

#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vexa::app {

// The engine readings an opened project's rides saved beside it, read back.
struct StoredReadings {
    // One ride's reading files, the names to try in order.
    struct Files {
        UUID ride;
        std::shared_ptr<const Ride> camera;
        std::vector<std::filesystem::path> names;
    };
    // A reading file that is there but cannot be read: the rider's tuning may
    // be in it, so it is moved aside (its place free for a new reading) and said.
    struct Unreadable {
        std::filesystem::path file;
        std::optional<std::filesystem::path> keptAs; // nothing: left where it is
    };

    std::vector<std::pair<UUID, std::shared_ptr<const EngineAnalysis>>> found;
    std::vector<Unreadable> unreadable;

    // The first reading of each ride's names that belongs to the ride's files;
    // missing files and readings of other files are passed over without a word.
    // Blocking: file reads.
    static StoredReadings read(const std::vector<Files>& rides);

    // What the rider is told of the unreadable files; empty when there are none.
    QString notice() const;
};

} // namespace vexa::app
