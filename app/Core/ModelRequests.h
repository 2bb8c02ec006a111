#pragma once

#include "Core/UUID.h"
#include "Engine/EngineEvidence.h"
#include "Engine/EngineProfile.h"
#include "Publish/PublishPost.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace vexa::app {

// A piece of background work the model holds so it can stop it; compared by
// identity.
class CancellableTask {
  public:
    void cancel() { stop_.request_stop(); }
    bool isCancelled() const { return stop_.stop_requested(); }
    std::stop_token token() const { return stop_.get_token(); }

  private:
    std::stop_source stop_;
};
using TaskHandle = std::shared_ptr<CancellableTask>;

// Why the Save Project sheet is shown.
struct SaveSheetRequest {
    enum class Reason { beforeImport, save, saveAs, beforeCopyMedia };
    Reason reason = Reason::save;
    int64_t count = 0; // files to copy, for beforeImport
    static SaveSheetRequest beforeImport(int64_t count) { return {Reason::beforeImport, count}; }
    bool operator==(const SaveSheetRequest&) const = default;
};

// Media of the project that lies outside its folder.
struct MediaSummary {
    QStringList files;   // outside files that exist
    QStringList missing; // outside files that are gone (card or drive not connected)
    int64_t bytes = 0;
    int64_t bytesNeeded = 0;
    std::optional<int64_t> available;
    bool operator==(const MediaSummary&) const = default;
};

// One queued engine-sound reading; the first of the queue runs.
struct EngineJob {
    UUID id; // the ride's
    QString name;
    EngineProfile bike;
    double progress = 0;
    bool operator==(const EngineJob&) const = default;
};

// Opens the Analyze Engine Sound sheet; every write announces.
struct EngineSheetRequest {
    UUID id = UUID::random();
    std::vector<UUID> rides;
};

// Opens the New Post sheet from another workspace; every write announces.
struct NewPostRequest {
    UUID id = UUID::random();
    PublishPost::Source source;
};

// The sound evidence read last, kept for re-tuning that ride.
struct RideEvidence {
    UUID id;
    std::shared_ptr<const EngineEvidence> evidence;
};

// The ride whose evidence is being read and how far it is.
struct EvidenceProgress {
    UUID id;
    double progress = 0;
};

} // namespace vexa::app
