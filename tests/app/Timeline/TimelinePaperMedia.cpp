/*
 * Makes rides and photos out of metadata alone, with paths under /nowhere, so a test can fill a
 * model without media files.
 */
#include "TimelinePaperMedia.h"

#include "Core/UUID.h"

namespace vexa::app::test {

std::shared_ptr<const Ride> paperRide(const std::string& name, double seconds) {
    Ride::Fields fields;
    fields.name = name;
    Ride::Chapter chapter;
    // The single chapter carries the ride's whole length.
    chapter.url = "/nowhere/" + name + ".MP4";
    chapter.duration = seconds;
    fields.chapters = {chapter};
    return std::make_shared<const Ride>(fields);
}

std::shared_ptr<const Photo> paperPhoto(const std::string& name) {
    // Each call draws a new id, so photos of the same name stay distinct.
    return std::make_shared<const Photo>(UUID::random(), "/nowhere/" + name, name, Photo::Size{4032, 3024},
                                         std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

} // namespace vexa::app::test
