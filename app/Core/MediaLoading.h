#pragma once

#include "Activity/Activity.h"
#include "Audio/MusicBed.h"
#include "Project/Photo.h"
#include "Project/Ride.h"
#include "app/Core/Task.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace vexa::app {

// The library's readers behind one shape for the model's commands: the value
// read, or the failure's description. Run them off the main thread.
template <class Value> struct Loaded {
    Value value{};
    QString error;          // the reader's description when value is empty
    bool cancelled = false; // stopped: nothing to show
};

// A read's outcome as its Loaded, whether the reader answered or threw.
template <class Value> Loaded<Value> loadedFrom(TaskOutcome<Loaded<Value>> outcome) {
    if (outcome.value) return std::move(*outcome.value);
    return {Value{}, outcome.error, outcome.cancelled};
}

Loaded<std::shared_ptr<const Ride>> loadRide(const std::vector<std::filesystem::path>& chapters,
                                             std::optional<std::filesystem::path> gpx, double gpxOffset,
                                             std::stop_token stop);
Loaded<std::shared_ptr<const Activity>> loadActivity(const std::filesystem::path& file);
// Reads every file as loadActivity does, side by side on the quick pool's
// threads. `done` gets them in the files' order on the main thread while
// `owner` lives, or nothing when `stop` was asked.
using LoadedActivities = std::vector<Loaded<std::shared_ptr<const Activity>>>;
void loadActivities(QObject* owner, std::vector<std::filesystem::path> files, std::stop_token stop,
                    std::function<void(std::optional<LoadedActivities>)> done);
Loaded<std::shared_ptr<const Photo>> loadPhoto(const std::filesystem::path& file);
Loaded<std::optional<MusicBed>> loadSong(const std::filesystem::path& file, std::stop_token stop);

std::filesystem::path filePath(const QString& path);
QString pathText(const std::filesystem::path& path);
QString fileName(const std::filesystem::path& path);
// A file's line in an import's failures: its name and the reader's
// description, which names the file itself when it read it.
QString failureLine(const QString& name, const QString& error);

} // namespace vexa::app
