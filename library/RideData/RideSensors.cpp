/*
 * Passes each chapter's file and start time to SensorData::read, which does the reading for the
 * whole ride.
 */
#include "RideData/RideSensors.h"

namespace vexa::RideSensors {

SensorData read(const Ride& ride) {
    std::vector<SensorData::ChapterFile> files;
    files.reserve(ride.chapters().size());
    for (const Ride::Chapter& chapter : ride.chapters())
        files.push_back({chapter.url, chapter.start});
    return SensorData::read(files, ride.duration());
}

} // namespace vexa::RideSensors
