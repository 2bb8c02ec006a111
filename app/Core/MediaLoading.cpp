#include "app/Core/MediaLoading.h"

#include "Activity/ActivityFile.h"
#include "Core/ErrorText.h"
#include "Core/Job.h"

#include <exception>

namespace vexa::app {

namespace {

template <class Value, class Read> Loaded<Value> guarded(Read read) {
    try {
        return {read(), QString(), false};
    } catch (...) {
        const auto error = std::current_exception();
        if (isCancellation(error)) return {Value{}, QString(), true};
        return {Value{}, QString::fromStdString(describe(error).value_or("failed")), false};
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
        return Ride::load(chapters, options, stop);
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
    return guarded<std::optional<MusicBed>>(
        [&] { return std::optional<MusicBed>(MusicBed::load(file, stop)); });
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

QString failureLine(const QString& name, const QString& error) {
    const QString named = name + QStringLiteral(": ");
    return error.startsWith(named) ? error : named + error;
}

} // namespace vexa::app
