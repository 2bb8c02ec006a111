#pragma once

#include "platform/media/AffineTransform.h"
#include "platform/media/MediaTime.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVFormatContext;

namespace vexa::media {

enum class MediaType { video, audio, metadata, subtitle, other };

// One track of a probed movie, as a plain record.
struct AssetTrack {
    int32_t trackID = 0; // the container's own track ID (MP4 tkhd); stream index + 1 elsewhere
    int streamIndex = 0; // FFmpeg's stream index
    MediaType mediaType = MediaType::other;
    std::string codecName;   // FFmpeg's short codec name ("h264", "aac", …); empty when unknown
    std::string handlerName; // the track's handler or tag name ("GoPro MET", …); may be empty
    TimeRange timeRange;     // on the file's timeline (Asset::timelineOrigin), edits applied

    // Video: the stored picture size (before the display matrix), the display
    // matrix, the nominal frame rate and its exact frame duration (zero when unknown).
    int naturalWidth = 0;
    int naturalHeight = 0;
    AffineTransform preferredTransform;
    double nominalFrameRate = 0;
    MediaTime nominalFrameDuration = MediaTime::zero();

    // Audio.
    int sampleRate = 0;
    int channelCount = 0;

    friend bool operator==(const AssetTrack&, const AssetTrack&) = default;
};

// A probed movie file: its tracks, duration and creation date. Immutable once
// opened; share it as std::shared_ptr<const Asset>. Decoders open the file again
// on their own, so an Asset holds no open file.
class Asset {
  public:
    using Date = std::chrono::sys_time<std::chrono::duration<double>>;

    // Probes the file. Throws MediaError naming the file when it cannot be read
    // or is not a movie (truncated, garbage, a still picture). A movie without a
    // video track is still an asset: its video track is simply absent.
    static std::shared_ptr<const Asset> open(const std::filesystem::path& file);
    // The same description from a file the caller has already opened with
    // FFmpeg (decoders use it to probe once).
    static std::shared_ptr<const Asset> describe(const AVFormatContext& input,
                                                 const std::filesystem::path& file);

    const std::filesystem::path& url() const { return url_; }
    const std::vector<AssetTrack>& tracks() const { return tracks_; }
    std::vector<AssetTrack> tracks(MediaType type) const;
    std::optional<AssetTrack> firstTrack(MediaType type) const;
    std::optional<AssetTrack> track(int32_t trackID) const;

    // The movie's duration: the longest track end, or the container's duration.
    MediaTime duration() const { return duration_; }
    // The streams' own time at the file's time 0. A sound file's timeline starts
    // at its first sample, past an MP3 encoder's delay or a stream's late start,
    // so a song's beats, its mix and its waveform share one clock; a movie's
    // starts at 0, its sound keeping its place beside the pictures. Decoders add
    // it to reach the streams' time.
    MediaTime timelineOrigin() const { return origin_; }
    // The container's creation_time metadata, when present and plausible.
    const std::optional<Date>& creationDate() const { return creationDate_; }
    // FFmpeg's name of the container format ("mov,mp4,m4a,3gp,3g2,mj2", …).
    const std::string& formatName() const { return formatName_; }

  private:
    Asset() = default;

    std::filesystem::path url_;
    std::vector<AssetTrack> tracks_;
    MediaTime duration_ = MediaTime::zero();
    MediaTime origin_ = MediaTime::zero();
    std::optional<Date> creationDate_;
    std::string formatName_;
};

} // namespace vexa::media
