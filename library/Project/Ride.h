#pragma once

#include "Core/Job.h"
#include "Core/UUID.h"
#include "Lanes/RideExtras.h"
#include "Telemetry/Telemetry.h"
#include "Telemetry/TelemetrySeries.h"
#include "platform/media/AffineTransform.h"
#include "platform/media/Asset.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vexa {

struct Activity;

// How Ride::load reads a recording. By default the chapters' own camera
// telemetry is read and the ride is named after the first chapter's file.
struct RideLoadOptions {
    // A GPX track placed on the video instead of the camera telemetry, with
    // `gpxOffset` seconds added to its ride times.
    std::optional<std::filesystem::path> gpx = {};
    double gpxOffset = 0;
    std::optional<std::string> name = {};
};

// One camera recording: its chapter files played back to back on one timeline
// from 0 s, the first chapter's picture geometry, the telemetry of the whole
// ride and its 10 Hz series. Immutable; changed rides are new objects, shared
// as std::shared_ptr<const Ride>.
class Ride {
  public:
    struct Chapter {
        std::filesystem::path url;
        std::shared_ptr<const media::Asset> asset;
        double start = 0;    // s on the ride timeline
        double duration = 0; // s, the video track's time range
        media::AssetTrack videoTrack;
        std::optional<media::AssetTrack> audioTrack;

        bool operator==(const Chapter&) const = default;
    };

    struct Size {
        double width = 0;
        double height = 0;

        bool operator==(const Size&) const = default;
    };

    // Opens the chapters in order and reads their camera telemetry, or, with a
    // GPX file, places that track on the video instead. Throws
    // VexaError::invalidFile ("no input files"), VexaError::noVideo,
    // VexaError::noTelemetry when a GPX track cannot be placed, and the media
    // layer's and file system's own errors. A job (Core/Job.h): never null,
    // Cancelled once `stop` is requested.
    static std::shared_ptr<const Ride> load(const std::vector<std::filesystem::path>& urls,
                                            const RideLoadOptions& options = {}, std::stop_token stop = {},
                                            const Progress& progress = {});

    // Every chapter file of the recording `url` belongs to (GX010123.MP4,
    // GX020123.MP4, …), in order; the URL alone when it is not a chapter name
    // or no chapter exists beside it.
    static std::vector<std::filesystem::path> goproChapters(const std::filesystem::path& url);

    // A copy with new extras and a new id that shares this ride's telemetry and
    // series, which extras never change.
    std::shared_ptr<const Ride> with(RideExtras extras) const;
    // A copy with an activity's track as GPS (for cameras without a usable
    // fix): a new id, telemetry and series.
    std::shared_ptr<const Ride> withGPS(const Activity& activity, double offset) const;

    const UUID& id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::vector<Chapter>& chapters() const { return chapters_; }
    double duration() const { return duration_; }
    Size naturalSize() const { return naturalSize_; }
    const media::AffineTransform& preferredTransform() const { return preferredTransform_; }
    Size displaySize() const { return displaySize_; }
    double frameRate() const { return frameRate_; }
    const std::optional<Date>& creationDate() const { return creationDate_; }
    const Telemetry& telemetry() const { return *telemetry_; }
    const std::shared_ptr<const TelemetrySeries>& series() const { return series_; }
    const std::optional<std::filesystem::path>& gpxURL() const { return gpxURL_; }
    double gpxOffset() const { return gpxOffset_; }
    const RideExtras& extras() const { return *extras_; }
    // The same extras, for overlays that keep them as long as they draw.
    const std::shared_ptr<const RideExtras>& sharedExtras() const { return extras_; }

    std::vector<std::filesystem::path> urls() const;
    bool hasAudio() const;
    // The instant of ride time 0: the telemetry's clock, else the file's date.
    std::optional<Date> startDate() const;
    // EXIF orientation code of the display transform: 1 up, 3 down, 6 right, 8 left.
    int orientation() const;

    struct Fields {
        std::string name;
        std::vector<Chapter> chapters;
        Size naturalSize;
        media::AffineTransform preferredTransform;
        double frameRate = 30;
        std::optional<Date> creationDate;
        Telemetry telemetry;
        std::optional<std::filesystem::path> gpxURL;
        double gpxOffset = 0;
        RideExtras extras;
    };
    // Library use only: derives id, duration, display size and series.
    explicit Ride(Fields fields);

  private:
    UUID id_;
    std::string name_;
    std::vector<Chapter> chapters_;
    double duration_ = 0;
    Size naturalSize_;
    media::AffineTransform preferredTransform_;
    Size displaySize_;
    double frameRate_ = 30;
    std::optional<Date> creationDate_;
    std::shared_ptr<const Telemetry> telemetry_; // never null
    std::shared_ptr<const TelemetrySeries> series_;
    std::optional<std::filesystem::path> gpxURL_;
    double gpxOffset_ = 0;
    std::shared_ptr<const RideExtras> extras_; // never null

    Ride(const Ride&) = default;
};

} // namespace vexa
