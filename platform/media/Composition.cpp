/*
 * Keeps tracks as back-to-back segments and maps composition times to source times with rational
 * arithmetic. An edit first makes its edges fall on segment boundaries through splitAt, then
 * inserts, erases or retimes whole segments and shifts the ones behind them, so a track keeps
 * running from time zero without holes. The binary searches depend on that order and on no segment
 * being empty. Edits on the whole composition repeat the same edit track by track.
 */
#include "platform/media/Composition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace vexa::media {
namespace {

__int128 absolute(__int128 v) {
    return v < 0 ? -v : v;
}

__int128 gcd(__int128 a, __int128 b) {
    a = absolute(a);
    b = absolute(b);
    while (b != 0) {
        const __int128 r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Returns false on overflow; `out` then holds a wrapped value that the caller must not use.
bool multiply(__int128 a, __int128 b, __int128& out) {
    return !__builtin_mul_overflow(a, b, &out);
}

__int128 floorDivide(__int128 n, __int128 d) {
    __int128 q = n / d;
    // C++ division rounds toward zero, so a negative inexact quotient needs one more step down: -7
    // / 2 gives -3 here and becomes -4.
    if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
    return q;
}

// offset × numerator ÷ denominator, exact when the reduced fraction fits a MediaTime,
// else rounded down on the finer timescale of offset and numerator.
MediaTime scaled(MediaTime offset, MediaTime numerator, MediaTime denominator) {
    if (denominator.value <= 0) throw std::invalid_argument("scaling by a non-positive duration");
    const int32_t scale = std::max(offset.timescale, numerator.timescale);
    // Works in floating-point seconds, so it is the last resort, used only when a 128-bit product
    // overflows.
    auto approximate = [&] {
        const double value =
            std::floor(offset.seconds() * numerator.seconds() / denominator.seconds() * scale);
        // The negated comparison also rejects NaN, and the bound lies below the int64_t maximum,
        // so the cast that follows is always defined.
        if (!(std::fabs(value) < 9.0e18)) throw std::overflow_error("media time out of range");
        return MediaTime(static_cast<int64_t>(value), scale);
    };
    // Cross-multiplies into one fraction n / d. An offset of 1/30 scaled by 2/1 over 3/1 gives n =
    // 2 and d = 90, which reduces to 1/45.
    __int128 n = 0;
    __int128 d = 0;
    if (!(multiply(offset.value, numerator.value, n) && multiply(n, denominator.timescale, n) &&
          multiply(offset.timescale, numerator.timescale, d) && multiply(d, denominator.value, d)))
        return approximate();
    const __int128 g = gcd(n, d);
    if (g > 1) {
        n /= g;
        d /= g;
    }
    // Reducing first matters here: a product too wide for a MediaTime often fits once the common
    // factor is gone.
    if (d <= std::numeric_limits<int32_t>::max() && absolute(n) <= std::numeric_limits<int64_t>::max())
        return {static_cast<int64_t>(n), static_cast<int32_t>(d)};
    // The exact fraction does not fit, so it is counted in whole ticks of 1/scale, rounded down
    // for negative offsets too.
    __int128 onScale = 0;
    if (!multiply(n, scale, onScale)) return approximate();
    const __int128 value = floorDivide(onScale, d);
    if (absolute(value) > std::numeric_limits<int64_t>::max())
        throw std::overflow_error("media time out of range");
    return {static_cast<int64_t>(value), scale};
}

void requireValid(MediaTime t, const char* what) {
    if (!t.isValid()) throw std::invalid_argument(std::string("invalid ") + what);
}

void requireValid(TimeRange range) {
    requireValid(range.start, "range start");
    requireValid(range.duration, "range duration");
    if (range.duration.value < 0) throw std::invalid_argument("negative range duration");
}

} // namespace

std::optional<MediaTime> CompositionSegment::sourceTime(MediaTime t) const {
    if (!source) return std::nullopt;
    const MediaTime offset = t - target.start;
    // Equal lengths mean normal speed, so the offset carries over without scaling. Otherwise a 4 s
    // target showing source 10 s to 12 s maps an offset of 1 s to 1 × 2 / 4 = 0.5 s, giving source
    // time 10.5 s.
    if (source->range.duration == target.duration) return source->range.start + offset;
    return source->range.start + scaled(offset, source->range.duration, target.duration);
}

TimeRange CompositionTrack::timeRange() const {
    return {MediaTime::zero(),
            segments_.empty() ? MediaTime::zero() : segments_.back().target.endExclusive()};
}

// A time on a boundary belongs to the segment that starts there. A negative time finds the first
// segment, and contains() then turns it down. The pointer refers into the segment vector, so it
// must not be kept across an edit of the track.
const CompositionSegment* CompositionTrack::segmentAt(MediaTime t) const {
    // The first segment ending after t.
    const auto it = std::upper_bound(
        segments_.begin(), segments_.end(), t,
        [](MediaTime time, const CompositionSegment& s) { return time < s.target.endExclusive(); });
    if (it == segments_.end() || !it->target.contains(t)) return nullptr;
    return &*it;
}

size_t CompositionTrack::splitAt(MediaTime t) {
    // Segments are contiguous and never empty, so the first one ending after t
    // either starts at or after t or holds it. Searched, not walked: warped
    // rides lay thousands of pieces one after another.
    const auto it = std::upper_bound(
        segments_.begin(), segments_.end(), t,
        [](MediaTime time, const CompositionSegment& s) { return time < s.target.endExclusive(); });
    const size_t i = static_cast<size_t>(it - segments_.begin());
    // Nothing to cut when `t` is already a boundary or lies past the end; in the latter case the
    // index equals the segment count.
    if (it == segments_.end() || it->target.start >= t) return i;
    CompositionSegment& segment = *it;
    CompositionSegment tail = segment;
    if (segment.source) {
        // Both source times are taken before any range changes, because sourceTime reads the
        // segment's source and target together. Cutting target 0 s to 4 s over source 10 s to 12 s
        // at 1 s leaves source 10 to 10.5 and 10.5 to 12, so both halves keep their speed.
        const MediaTime cut = *segment.sourceTime(t);
        const MediaTime sourceEnd = segment.source->range.endExclusive();
        segment.source->range = TimeRange::fromStartEnd(segment.source->range.start, cut);
        tail.source->range = TimeRange::fromStartEnd(cut, sourceEnd);
    }
    tail.target = TimeRange::fromStartEnd(t, segment.target.endExclusive());
    segment.target = TimeRange::fromStartEnd(segment.target.start, t);
    // This comes last because inserting may move the vector's storage, after which `segment` and
    // `it` no longer refer to anything.
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
    return i + 1;
}

void CompositionTrack::insertSegment(CompositionSegment segment) {
    requireValid(segment.target);
    if (segment.target.start.value < 0) throw std::invalid_argument("insertion before time zero");
    if (segment.target.isEmpty()) return;
    const MediaTime end = timeRange().endExclusive();
    // On a track ending at 5 s, an insertion at 8 s first adds a gap from 5 s to 8 s; the split
    // below then finds a boundary and nothing has to shift.
    if (segment.target.start > end)
        segments_.push_back({TimeRange::fromStartEnd(end, segment.target.start), std::nullopt});
    const size_t index = splitAt(segment.target.start);
    for (size_t i = index; i < segments_.size(); ++i)
        segments_[i].target.start += segment.target.duration;
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(index), std::move(segment));
}

void CompositionTrack::insertTimeRange(TimeRange sourceRange, const std::filesystem::path& file,
                                       int32_t sourceTrackID, MediaTime at) {
    requireValid(sourceRange);
    requireValid(at, "insertion time");
    // Target and source get the same length, so inserted media plays at normal speed until
    // scaleTimeRange changes it.
    insertSegment({{at, sourceRange.duration}, SegmentSource{file, sourceTrackID, sourceRange}});
}

void CompositionTrack::insertEmptyTimeRange(TimeRange range) {
    insertSegment({range, std::nullopt});
}

void CompositionTrack::removeTimeRange(TimeRange range) {
    requireValid(range);
    const MediaTime end = timeRange().endExclusive();
    // The range is clipped to the track: removing -1 s to 2 s cuts 0 s to 2 s and closes up by 2
    // s, not 3 s.
    const MediaTime from = max(range.start, MediaTime::zero());
    const MediaTime to = min(range.endExclusive(), end);
    if (to <= from) return;
    // The earlier edge is split first: the second split only adds segments behind `first`, so that
    // index stays right. In the other order `last` could be one too small.
    const size_t first = splitAt(from);
    const size_t last = splitAt(to);
    segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(first),
                    segments_.begin() + static_cast<std::ptrdiff_t>(last));
    const MediaTime removed = to - from;
    for (size_t i = first; i < segments_.size(); ++i)
        segments_[i].target.start -= removed;
}

void CompositionTrack::scaleTimeRange(TimeRange range, MediaTime duration) {
    requireValid(range);
    requireValid(duration, "duration");
    if (duration.value <= 0) throw std::invalid_argument("scaling to a non-positive duration");
    if (range.isEmpty() || range.start >= timeRange().endExclusive()) return;
    const size_t first = splitAt(range.start);
    // A range reaching past the track's end gives the segment count here; the media that exists is
    // scaled by the same factor and no gap is added.
    const size_t last = splitAt(range.endExclusive());
    // Place each edge by its offset from the range start, so the scaled segments meet
    // exactly and the last one ends at start + duration.
    auto place = [&](MediaTime t) { return range.start + scaled(t - range.start, duration, range.duration); };
    // Retiming 2 s to 6 s to last 2 s moves an edge at 4 s to 2 + 2 × 2 / 4 = 3 s. Only targets
    // change, so the source ranges now play at another speed.
    for (size_t i = first; i < last; ++i) {
        CompositionSegment& segment = segments_[i];
        segment.target =
            TimeRange::fromStartEnd(place(segment.target.start), place(segment.target.endExclusive()));
    }
    const MediaTime shift = duration - range.duration;
    for (size_t i = last; i < segments_.size(); ++i)
        segments_[i].target.start += shift;
    // Only scaled segments can have shrunk to nothing.
    const auto begin = segments_.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = segments_.begin() + static_cast<std::ptrdiff_t>(last);
    // Rounding can put both edges of a tiny piece on the same time; dropping it keeps the rule
    // that segments are never empty, which splitAt needs.
    segments_.erase(
        std::remove_if(begin, end, [](const CompositionSegment& s) { return s.target.isEmpty(); }), end);
}

CompositionTrack& Composition::addTrack(MediaType mediaType) {
    // The limit keeps the next ID, the count plus one, within int32_t. A deque is used because
    // adding at its end leaves references to earlier tracks valid.
    if (tracks_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("too many composition tracks");
    return tracks_.emplace_back(static_cast<int32_t>(tracks_.size() + 1), mediaType);
}

std::vector<const CompositionTrack*> Composition::tracks(MediaType mediaType) const {
    std::vector<const CompositionTrack*> result;
    for (const CompositionTrack& track : tracks_)
        if (track.mediaType() == mediaType) result.push_back(&track);
    return result;
}

// IDs run from 1 without holes, so an ID is its index plus one and no search is needed; any other
// ID gives null.
const CompositionTrack* Composition::track(int32_t trackID) const {
    if (trackID < 1 || static_cast<size_t>(trackID) > tracks_.size()) return nullptr;
    return &tracks_[static_cast<size_t>(trackID) - 1];
}

CompositionTrack* Composition::track(int32_t trackID) {
    return const_cast<CompositionTrack*>(std::as_const(*this).track(trackID));
}

MediaTime Composition::duration() const {
    MediaTime longest = MediaTime::zero();
    for (const CompositionTrack& track : tracks_)
        longest = max(longest, track.timeRange().endExclusive());
    return longest;
}

void Composition::insertEmptyTimeRange(TimeRange range) {
    for (CompositionTrack& track : tracks_)
        track.insertEmptyTimeRange(range);
}

void Composition::removeTimeRange(TimeRange range) {
    for (CompositionTrack& track : tracks_)
        track.removeTimeRange(range);
}

void Composition::scaleTimeRange(TimeRange range, MediaTime duration) {
    for (CompositionTrack& track : tracks_)
        track.scaleTimeRange(range, duration);
}

} // namespace vexa::media
