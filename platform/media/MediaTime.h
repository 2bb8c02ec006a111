#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace vexa::media {

// An exact rational time: value / timescale seconds. Frame durations such as
// 1001/30000 stay exact; comparison cross-multiplies in 128 bits.
//
// Arithmetic is exact whenever the result has a MediaTime at all: sums take the
// least common timescale, or the reduced fraction when that is too fine for 32
// bits. A sum with no exact MediaTime (two unrelated, very fine timescales) is
// rounded to the nearest tick of the finer timescale and says so in `rounded`,
// which later arithmetic carries on; so does a rescaling that drops a remainder.
// Results whose value leaves the 64-bit range throw std::overflow_error; a sum
// with an invalid term is invalid.
struct MediaTime {
    enum class Rounding { down, up, nearest };

    int64_t value = 0;
    int32_t timescale = 1; // always > 0 for a valid time
    bool rounded = false;  // an operation that made this time could not keep it exact

    constexpr MediaTime() = default;
    constexpr MediaTime(int64_t value, int32_t timescale) : value(value), timescale(timescale) {}

    static constexpr MediaTime zero() { return {0, 1}; }
    // Nearest time on the given timescale; nullopt for non-finite or out-of-range seconds.
    static std::optional<MediaTime> fromSeconds(double seconds, int32_t timescale = 600000);
    static MediaTime fromFrames(int64_t frames, MediaTime frameDuration) { return frameDuration * frames; }

    bool isValid() const { return timescale > 0; }
    double seconds() const { return static_cast<double>(value) / timescale; }
    MediaTime rescaledTo(int32_t newTimescale, Rounding rounding = Rounding::nearest) const;
    // Whole multiples of `step` (a frame duration) that fit in this time, rounded down.
    int64_t floorDiv(MediaTime step) const;
    std::string description() const;

    friend MediaTime operator+(MediaTime a, MediaTime b);
    friend MediaTime operator-(MediaTime a, MediaTime b);
    friend MediaTime operator-(MediaTime a);
    friend MediaTime operator*(MediaTime a, int64_t n);
    MediaTime& operator+=(MediaTime other) { return *this = *this + other; }
    MediaTime& operator-=(MediaTime other) { return *this = *this - other; }

    friend std::strong_ordering operator<=>(MediaTime a, MediaTime b) {
        const __int128 l = static_cast<__int128>(a.value) * b.timescale;
        const __int128 r = static_cast<__int128>(b.value) * a.timescale;
        return l <=> r;
    }
    friend bool operator==(MediaTime a, MediaTime b) { return (a <=> b) == 0; }
    // Same value on the same timescale (the rounded mark aside).
    bool strictlyEqual(MediaTime other) const { return value == other.value && timescale == other.timescale; }
};

inline MediaTime min(MediaTime a, MediaTime b) {
    return b < a ? b : a;
}
inline MediaTime max(MediaTime a, MediaTime b) {
    return a < b ? b : a;
}

// A half-open range [start, start + duration).
struct TimeRange {
    MediaTime start;
    MediaTime duration;

    static TimeRange fromStartEnd(MediaTime start, MediaTime endExclusive) {
        return {start, endExclusive - start};
    }

    MediaTime endExclusive() const { return start + duration; }
    bool isEmpty() const { return duration.value <= 0; }
    bool contains(MediaTime t) const { return start <= t && t < endExclusive(); }
    bool overlaps(const TimeRange& other) const {
        return start < other.endExclusive() && other.start < endExclusive();
    }
    // The common part, empty (at the later start) when they do not overlap.
    TimeRange intersection(const TimeRange& other) const;

    friend bool operator==(const TimeRange& a, const TimeRange& b) {
        return a.start == b.start && a.duration == b.duration;
    }
};

} // namespace vexa::media
