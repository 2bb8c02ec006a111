/*
 * Arithmetic on rational media times, done in 128-bit integers and then narrowed to a 64-bit
 * value, with std::overflow_error when the result does not fit. Quotients that may leave a
 * remainder go through one helper, which applies the rounding mode. The inexact mark is sticky: it
 * passes from the operands to the resulting time, so the end of a chain of sums still tells
 * whether a step was rounded.
 */
#include "platform/media/MediaTime.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace vexa::media {
namespace {

void requireInRange(__int128 value) {
    if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min())
        throw std::overflow_error("media time out of range");
}

// Integer division truncates toward zero and the remainder takes the numerator's sign, so a mode
// corrects the quotient by at most one. For -7/2 the quotient is -3 and the remainder -1: down
// gives -4, up keeps -3, and nearest gives -4, as ties go away from zero.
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
    requireInRange(quotient);
    return static_cast<int64_t>(quotient);
}

__int128 absolute(__int128 x) {
    return x < 0 ? -x : x;
}

__int128 gcd(__int128 a, __int128 b) {
    a = absolute(a);
    b = absolute(b);
    while (b != 0)
        a = std::exchange(b, a % b);
    return a;
}

MediaTime marked(MediaTime time, bool rounded) {
    time.rounded = time.rounded || rounded;
    return time;
}

} // namespace

std::optional<MediaTime> MediaTime::fromSeconds(double seconds, int32_t timescale) {
    if (!std::isfinite(seconds) || timescale <= 0) return std::nullopt;
    const double scaled = std::round(seconds * timescale);
    // The bound lies below 2^63 (about 9.22e18), which keeps the cast defined; a product that
    // overflowed to infinity fails the test too.
    if (!(std::fabs(scaled) < 9.0e18)) return std::nullopt;
    return MediaTime(static_cast<int64_t>(scaled), timescale);
}

MediaTime MediaTime::rescaledTo(int32_t newTimescale, Rounding rounding) const {
    if (newTimescale == timescale) return *this;
    const __int128 scaled = static_cast<__int128>(value) * newTimescale;
    MediaTime result(divideRounded(scaled, timescale, rounding), newTimescale);
    // 1001/30000 on timescale 600 is 20.02, so it becomes 20/600 and is marked; on 600000 it is
    // exactly 20020 and stays unmarked.
    return marked(result, rounded || scaled % timescale != 0);
}

int64_t MediaTime::floorDiv(MediaTime step) const {
    const __int128 numerator = static_cast<__int128>(value) * step.timescale;
    const __int128 denominator = static_cast<__int128>(step.value) * timescale;
    if (denominator == 0) throw std::domain_error("division by a zero media time");
    // Rounding down rather than toward zero puts a time just before zero in frame -1. One second
    // in steps of 1001/30000 is 30000/1001, which gives 29.
    return divideRounded(numerator, denominator, Rounding::down);
}

std::string MediaTime::description() const {
    return std::to_string(value) + "/" + std::to_string(timescale);
}

MediaTime operator+(MediaTime a, MediaTime b) {
    if (!a.isValid() || !b.isValid()) return MediaTime(0, 0);
    const bool rounded = a.rounded || b.rounded;
    // On the least common timescale when it fits: the timescale the terms share.
    const int64_t lcm = std::lcm(static_cast<int64_t>(a.timescale), static_cast<int64_t>(b.timescale));
    // 1/24 + 1/30 meets on 120 as 5 + 4, giving 9/120, which is left unreduced.
    if (lcm <= std::numeric_limits<int32_t>::max()) {
        const __int128 value = static_cast<__int128>(a.value) * (lcm / a.timescale) +
                               static_cast<__int128>(b.value) * (lcm / b.timescale);
        requireInRange(value);
        return marked(MediaTime(static_cast<int64_t>(value), static_cast<int32_t>(lcm)), rounded);
    }
    // Else the sum as a reduced fraction: value_a·ts_b + value_b·ts_a over ts_a·ts_b
    // stays below 2^95 and 2^62, so it is exact in 128 bits.
    __int128 numerator =
        static_cast<__int128>(a.value) * b.timescale + static_cast<__int128>(b.value) * a.timescale;
    __int128 denominator = static_cast<__int128>(a.timescale) * b.timescale;
    // The denominator is positive, so the divisor cannot be zero; a zero sum reduces to 0/1.
    const __int128 common = gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    if (denominator <= std::numeric_limits<int32_t>::max()) {
        requireInRange(numerator);
        return marked(MediaTime(static_cast<int64_t>(numerator), static_cast<int32_t>(denominator)), rounded);
    }
    // Multiplying the numerator by a 32-bit timescale keeps it below 2^126, still within 128 bits.
    const int32_t finer = std::max(a.timescale, b.timescale);
    return marked(
        MediaTime(divideRounded(numerator * finer, denominator, MediaTime::Rounding::nearest), finer), true);
}

MediaTime operator-(MediaTime a, MediaTime b) {
    return a + (-b);
}

MediaTime operator-(MediaTime a) {
    // Checked in 128 bits first, because the lowest int64_t has no positive counterpart and
    // negating it would be undefined.
    requireInRange(-static_cast<__int128>(a.value));
    return marked(MediaTime(-a.value, a.timescale), a.rounded);
}

MediaTime operator*(MediaTime a, int64_t n) {
    const __int128 value = static_cast<__int128>(a.value) * n;
    requireInRange(value);
    return marked(MediaTime(static_cast<int64_t>(value), a.timescale), a.rounded);
}

TimeRange TimeRange::intersection(const TimeRange& other) const {
    const MediaTime s = max(start, other.start);
    const MediaTime e = min(endExclusive(), other.endExclusive());
    // Ranges that only touch, such as [0, 2) and [2, 3), also end here; disjoint ones would
    // otherwise get a negative duration.
    return e <= s ? TimeRange{s, MediaTime::zero()} : fromStartEnd(s, e);
}

} // namespace vexa::media
