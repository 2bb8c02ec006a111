#pragma once

#include "platform/media/AffineTransform.h"
#include "platform/media/Asset.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

namespace vexa::media {

// Where a segment's media comes from: one track of one file over a source range.
struct SegmentSource {
    std::filesystem::path file;
    int32_t trackID = 0; // the file's own track ID (as Asset numbers them)
    TimeRange range;     // source time shown over the segment's target range

    friend bool operator==(const SegmentSource&, const SegmentSource&) = default;
};

// One stretch of a composition track: source media, or nothing (a gap).
// When target and source ranges differ in length the media plays faster or slower.
struct CompositionSegment {
    TimeRange target;
    std::optional<SegmentSource> source;

    bool isEmpty() const { return !source.has_value(); }
    // The source time shown at composition time `t` (inside `target`); absent for a gap.
    // Exact for unscaled segments; a scaled one is exact whenever the result fits a
    // 32-bit timescale, else rounded down on the finer of the involved timescales.
    std::optional<MediaTime> sourceTime(MediaTime t) const;

    friend bool operator==(const CompositionSegment&, const CompositionSegment&) = default;
};

// One track: segments that follow each other without holes from time zero.
class CompositionTrack {
  public:
    CompositionTrack(int32_t trackID, MediaType mediaType) : trackID_(trackID), mediaType_(mediaType) {}

    int32_t trackID() const { return trackID_; }
    MediaType mediaType() const { return mediaType_; }
    const std::vector<CompositionSegment>& segments() const { return segments_; }
    // From zero to the end of the last segment.
    TimeRange timeRange() const;
    // The display matrix a plain player turns the picture by; a video
    // composition's compositor turns it itself and ignores this.
    const AffineTransform& preferredTransform() const { return preferredTransform_; }
    void setPreferredTransform(const AffineTransform& transform) { preferredTransform_ = transform; }

    // Inserts `sourceRange` of a file's track at `at`: segments from `at` on move later;
    // inserting past the end first fills the distance with a gap. Throws
    // std::invalid_argument for an invalid time or a negative range; an empty range is a no-op.
    void insertTimeRange(TimeRange sourceRange, const std::filesystem::path& file, int32_t sourceTrackID,
                         MediaTime at);
    // Inserts a gap over `range`, moving later segments by its length.
    void insertEmptyTimeRange(TimeRange range);
    // Cuts `range` out; later segments move earlier to close it.
    void removeTimeRange(TimeRange range);
    // Retimes `range` to last `duration`, splitting segments at its edges; later segments move.
    void scaleTimeRange(TimeRange range, MediaTime duration);

    // The segment whose target range contains `t`, or none past the end.
    const CompositionSegment* segmentAt(MediaTime t) const;

  private:
    // Splits the segment containing `t` so a segment boundary falls at `t`; returns the
    // index of the first segment starting at or after `t`.
    size_t splitAt(MediaTime t);
    void insertSegment(CompositionSegment segment);

    int32_t trackID_;
    MediaType mediaType_;
    AffineTransform preferredTransform_;
    std::vector<CompositionSegment> segments_;
};

// Tracks of segments on one timeline, edited while a composition is built and then
// shared read-only (std::shared_ptr<const Composition>) with players and exports.
class Composition {
  public:
    // Adds an empty track; IDs are 1, 2, 3… in the order of adding. The reference
    // stays valid while the composition lives.
    CompositionTrack& addTrack(MediaType mediaType);

    const std::deque<CompositionTrack>& tracks() const { return tracks_; }
    std::vector<const CompositionTrack*> tracks(MediaType mediaType) const;
    const CompositionTrack* track(int32_t trackID) const;
    CompositionTrack* track(int32_t trackID);

    // The end of the longest track.
    MediaTime duration() const;

    // The same edit on every track.
    void insertEmptyTimeRange(TimeRange range);
    void removeTimeRange(TimeRange range);
    void scaleTimeRange(TimeRange range, MediaTime duration);

  private:
    std::deque<CompositionTrack> tracks_;
};

} // namespace vexa::media
