#pragma once

#include "Activity/ActivityAlignment.h"
#include "Core/UUID.h"
#include "Document/ProjectDocument.h"
#include "Project/Photo.h"
#include "Project/Ride.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "app/Core/TimelineClip.h"
#include "app/Core/UnloadedEntries.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace vexa::app {

// What the project document is made of, as AppModel::documentSnapshot copies
// it on the main thread: each item's shared, unchanging parts (its ride or
// photo, its framings, a clip's stored keys) and its settings, the entries of
// the files that did not load, and the document's small parts. Copying it
// costs little however long the lists are. Making the document of it (the
// entries with their file names and places, and the bookmarks, which ask the
// disk about every file) runs on any thread: a save makes it in its task.
struct DocumentSnapshot {
    struct Ride {
        UUID id;
        std::shared_ptr<const vexa::Ride> ride;
        double clipStart = 0;
        double clipEnd = 0;
        FramingSet framings;
        std::optional<UUID> activity; // the linked activity, loaded or not
        std::optional<ActivityAlignment> alignment;
        double clockCorrection = 0;
        ImageAdjustments adjust;
    };
    struct Photo {
        UUID id;
        std::shared_ptr<const vexa::Photo> photo;
        double duration = 0;
        bool slowZoom = true;
        FramingSet framings;
        ImageAdjustments adjust;
    };
    struct Activity {
        UUID id;
        std::filesystem::path url;
        double timeShift = 0;
    };

    // The model's items, in its order.
    std::vector<Ride> rides;
    std::vector<Activity> activities;
    std::vector<Photo> photos;
    // The entries whose files did not load, put back where they came from.
    std::vector<UnloadedEntries::Ride> unloadedRides;
    std::vector<UnloadedEntries::Activity> unloadedActivities;
    std::vector<UnloadedEntries::Photo> unloadedPhotos;
    std::vector<TimelineClip> timeline;
    std::optional<UUID> compareA;
    std::optional<UUID> compareB;
    // The song the model loaded, whose bookmark is made with the others'.
    std::optional<std::filesystem::path> song;
    // The rest of the document: no rides, activities, photos or clips yet,
    // and no rides compared.
    ProjectDocument rest;

    // The document, with a bookmark for every file that is there, or none at
    // all. Entries whose files did not load keep the bookmarks they had.
    ProjectDocument document(bool bookmarks) const;
};

} // namespace vexa::app
