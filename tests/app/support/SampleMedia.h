#pragma once

#include "Project/Photo.h"
#include "Project/Ride.h"

#include <cstddef>
#include <filesystem>
#include <memory>

namespace vexa::app {
class AppModel;
}

namespace vexa::test {

// A short camera ride of two chapters and a JPEG with a GPS position, written
// into `folder` and read by the library, for windows that need media.
struct SampleMedia {
    std::shared_ptr<const Ride> ride;
    std::shared_ptr<const Photo> photo;
};

SampleMedia writeSampleMedia(const std::filesystem::path& folder);

// The sample written once per test program, in a folder removed at exit.
const SampleMedia& sampleMedia();

// Puts `rides` ride items and `photos` photo items of the sample into the model
// (one ride or photo shared by all its items), the way an import leaves them.
void addSampleItems(app::AppModel& model, const SampleMedia& media, int rides, int photos);

// Opens a project of `count` photos whose files are missing, as a project
// near or at its most, with the missing files' notice gone; false when the
// open did not end.
bool openMissingPhotos(app::AppModel& model, std::size_t count);

} // namespace vexa::test
