#pragma once

#include "Audio/MusicBed.h"
#include "Audio/MusicSettings.h"

#include <optional>

namespace vexa::app {

// The project's song under the montage and how it plays.
struct MusicState {
    std::optional<MusicBed> music;
    MusicSettings musicSettings;
    bool musicLoading = false;

    // A new project has no song and the song's settings start afresh.
    MusicState forNewProject() const { return {}; }
};

} // namespace vexa::app
