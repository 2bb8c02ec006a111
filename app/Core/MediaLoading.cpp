#include "app/Core/MediaLoading.h"

#include "Activity/ActivityFile.h"

#include <exception>

namespace vexa::app {

namespace {

template <class Value, class Read> Loaded<Value> guarded(Read read) {
    try {
        return {read(), {}};
    } catch (const std::exception& error) {
        return {Value{}, QString::fromStdString(error.what())};
    }
}

} // namespace

Loaded<std::shared_ptr<const Ride>> loadRide(const std::vector<std::filesystem::path>& chapters,
                                             std::optional<std::filesystem::path> gpx, double gpxOffset,
                                             std::stop_token stop) {
    return guarded<std::shared_ptr<const Ride>>([&] {
        RideLoadOptions options;
        options.gpx = std::move(gpx);
        options.gpxOffset = gpxOffset;
        options.stop = stop;
        return Ride::load(chapters, options);
    });
}

Loaded<std::shared_ptr<const Activity>> loadActivity(const std::filesystem::path& file) {
    return guarded<std::shared_ptr<const Activity>>(
        [&] { return std::make_shared<const Activity>(ActivityFile::load(file)); });
}

Loaded<std::shared_ptr<const Photo>> loadPhoto(const std::filesystem::path& file) {
    return guarded<std::shared_ptr<const Photo>>([&] { return Photo::load(file); });
}

Loaded<std::optional<MusicBed>> loadSong(const std::filesystem::path& file, std::stop_token stop) {
    return guarded<std::optional<MusicBed>>([&] { return MusicBed::load(file, stop); });
}

std::filesystem::path filePath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QString fileName(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

} // namespace vexa::app
