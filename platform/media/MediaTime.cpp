#include "platform/media/MediaTime.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace vexa::media {
namespace {

int64_t divideRounded(__int128 numerator, __int128 denominator, MediaTime::Rounding rounding) {
    __int128 quotient = numerator / denominator;
    const __int128 remainder = numerator % denominator;
    if (remainder != 0) {
        const bool negative = (remainder < 0) != (denominator < 0);
        switch (rounding) {
        case MediaTime::Rounding::down:
            if (negative) --quotient;
            break;
        case MediaTime::Rounding::up:
            if (!negative) ++quotient;
            break;
        case MediaTime::Rounding::nearest: {
            const __int128 twice = 2 * (remainder < 0 ? -remainder : remainder);
            const __int128 d = denominator < 0 ? -denominator : denominator;
            if (twice >= d) quotient += negative ? -1 : 1;
            break;
        }
        }
    }
    if (quotient > std::numeric_limits<int64_t>::max() || quotient < std::numeric_limits<int64_t>::min())
        throw std::overflow_error("media time out of range");
    return static_cast<int64_t>(quotient);
}

// Both times on one timescale: the least common multiple when it fits, else the finer one.
int32_t commonTimescale(int32_t a, int32_t b) {
    if (a == b) return a;
    const int64_t l = std::lcm(static_cast<int64_t>(a), static_cast<int64_t>(b));
    if (l <= std::numeric_limits<int32_t>::max()) return static_cast<int32_t>(l);
    return std::max(a, b);
}

} // namespace

std::optional<MediaTime> MediaTime::fromSeconds(double seconds, int32_t timescale) {
    if (!std::isfinite(seconds) || timescale <= 0) return std::nullopt;
    const double scaled = std::round(seconds * timescale);
    if (!(std::fabs(scaled) < 9.0e18)) return std::nullopt;
    return MediaTime(static_cast<int64_t>(scaled), timescale);
}

MediaTime MediaTime::rescaledTo(int32_t newTimescale, Rounding rounding) const {
    if (newTimescale == timescale) return *this;
    return {divideRounded(static_cast<__int128>(value) * newTimescale, timescale, rounding), newTimescale};
}

int64_t MediaTime::floorDiv(MediaTime step) const {
    const __int128 numerator = static_cast<__int128>(value) * step.timescale;
    const __int128 denominator = static_cast<__int128>(step.value) * timescale;
    if (denominator == 0) throw std::domain_error("division by a zero media time");
    return divideRounded(numerator, denominator, Rounding::down);
}

std::string MediaTime::description() const {
    return std::to_string(value) + "/" + std::to_string(timescale);
}

MediaTime operator+(MediaTime a, MediaTime b) {
    const int32_t scale = commonTimescale(a.timescale, b.timescale);
    return {a.rescaledTo(scale).value + b.rescaledTo(scale).value, scale};
}

MediaTime operator-(MediaTime a, MediaTime b) {
    return a + (-b);
}

TimeRange TimeRange::intersection(const TimeRange& other) const {
    const MediaTime s = max(start, other.start);
    const MediaTime e = min(endExclusive(), other.endExclusive());
    return e <= s ? TimeRange{s, MediaTime::zero()} : fromStartEnd(s, e);
}

} // namespace vexa::media
