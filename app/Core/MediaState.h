#pragma once

#include "Core/UUID.h"
#include "app/Core/ActivityItem.h"
#include "app/Core/IdIndexedList.h"
#include "app/Core/PhotoItem.h"
#include "app/Core/RideItem.h"

#include <cstdint>
#include <optional>

namespace vexa::app {

// The project's media and what is selected or lined up among them. The
// lists change only through the model's commands, which keep the clips, the
// selection and the links in step with them; each list keeps its own index
// by id.
struct MediaState {
    IdIndexedList<RideItem> rides;
    std::optional<UUID> selectedRideID;
    IdIndexedList<PhotoItem> photos;
    IdIndexedList<ActivityItem> activities;
    int64_t aligning = 0;
    std::optional<UUID> alignRideID;
    std::optional<UUID> adjustTimeActivityID;
    std::optional<UUID> selectedPhotoID;

    // A new project's: no media, nothing selected or lined up.
    MediaState forNewProject() const { return {}; }
};

} // namespace vexa::app
