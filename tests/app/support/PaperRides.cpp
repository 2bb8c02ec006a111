/*
 * Builds rides and a photo in memory under made-up "/nowhere/" paths, so no media has to exist on
 * disk. Both ride builders start from the same one-chapter fields; the GPS one adds fixes and
 * extras before the ride is made const and shared.
 */
#include "PaperRides.h"

#include "Core/UUID.h"

namespace vexa::app::test {

namespace {

Ride::Fields paperFields(const std::string& name, double seconds) {
    Ride::Fields fields;
    fields.name = name;
    Ride::Chapter chapter;
    chapter.url = "/nowhere/" + name + ".MP4";
    chapter.duration = seconds;
    fields.chapters = {chapter};
    return fields;
}

} // namespace

std::shared_ptr<const Ride> paperRide(const std::string& name, double seconds) {
    return std::make_shared<const Ride>(paperFields(name, seconds));
}

std::shared_ptr<const Ride> gpsRide(const std::string& name, double seconds, double speed,
                                    RideExtras extras) {
    Ride::Fields fields = paperFields(name, seconds);
    fields.telemetry.deviceName = "HERO11 Black";
    // Turns metres into degrees of latitude: 10 m/s for 60 s is 600 m, about 0.0054 degrees north.
    constexpr double metresPerDegree = 111'195;
    // Half seconds are exact in binary, so the last fix falls right on a whole end: 10 seconds
    // give 21 fixes.
    for (double t = 0; t <= seconds; t += 0.5)
        fields.telemetry.gps.push_back({.time = t,
                                        .lat = 40 + t * speed / metresPerDegree,
                                        .lon = -105,
                                        .alt = 1600,
                                        .speed = speed,
                                        .fix = 3,
                                        .dop = 1});
    fields.extras = std::move(extras);
    return std::make_shared<const Ride>(fields);
}

std::shared_ptr<const Photo> paperPhoto(const std::string& name) {
    // A fresh id each call, so two photos of one name still differ.
    return std::make_shared<const Photo>(UUID::random(), "/nowhere/" + name, name, Photo::Size{4032, 3024},
                                         std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

} // namespace vexa::app::test
