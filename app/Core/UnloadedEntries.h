#pragma once

#include "Activity/ActivityAlignment.h"
#include "Core/UUID.h"
#include "Document/ProjectDocument.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vexa::app {

// Entries of an opened project whose files could not be read (a drive that
// is not connected). The model keeps them under stand-in ids, which clips
// and the comparison may name like any item's, so that saving writes them
// back where they were and nothing of the project is lost.
struct UnloadedEntries {
    struct Ride {
        UUID id;
        int64_t position = 0; // index in the opened document
        ProjectDocument::RideEntry entry;
        std::optional<UUID> activity; // the entry's activity, loaded or not
    };
    struct Photo {
        UUID id;
        int64_t position = 0;
        ProjectDocument::PhotoEntry entry;
    };
    struct Activity {
        UUID id;
        int64_t position = 0;
        ProjectDocument::ActivityEntry entry;
    };
    // A loaded ride's link to an activity that did not load.
    struct Link {
        UUID activity;
        ActivityAlignment alignment;
    };

    std::vector<Ride> rides;
    std::vector<Photo> photos;
    std::vector<Activity> activities;
    std::map<UUID, Link> links; // by ride item id
    std::optional<ProjectDocument::MusicEntry> music;

    bool isEmpty() const {
        return rides.empty() && photos.empty() && activities.empty() && links.empty() && !music;
    }
};

} // namespace vexa::app
