#include "Core/TimeFormat.h"

#include "platform/format/DecimalNumber.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace vexa::TimeFormat {
namespace {

// Beyond this the tenths no longer fit a 64-bit count; such durations do not
// occur, but an infinite input must still give some text.
constexpr double maxTenths = 9.0e18;
// Frame counts whose product with a frame's ticks a double still holds exactly.
constexpr double maxFrames = 1.0e12;
// Times this close to a frame, in frames, are on it: what sums of seconds leave over.
constexpr double frameTolerance = 1.0e-6;

} // namespace

std::string clock(double seconds, bool tenths) {
    double t = seconds >= 0 ? seconds : 0;
    double count = std::floor(t * 10 + 0.000001);
    long long n = count < maxTenths ? static_cast<long long>(count) : static_cast<long long>(maxTenths);
    long long s = n / 10;
    long long h = n / 36000;
    long long m = (s - h * 3600) / 60;
    long long r = s % 60;
    char text[64];
    int length = n < 36000 ? std::snprintf(text, sizeof text, "%lld:%02lld", m, r)
                           : std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, r);
    std::string result(text, static_cast<size_t>(length));
    if (tenths) {
        result += '.';
        result += static_cast<char>('0' + n % 10);
    }
    return result;
}

double frameFrom(double seconds, media::MediaTime frame) {
    if (!frame.isValid() || frame.value <= 0) return seconds;
    const double frames =
        std::ceil(seconds * frame.timescale / static_cast<double>(frame.value) - frameTolerance);
    if (!(std::fabs(frames) < maxFrames)) return seconds;
    // Whole frames times the frame's ticks stay exact, so the one division rounds once.
    return frames * static_cast<double>(frame.value) / frame.timescale;
}

std::optional<double> parse(std::string_view text) {
    std::array<double, 3> pieces{};
    size_t count = 0;
    while (!text.empty()) {
        auto colon = text.find(':');
        std::string_view piece = text.substr(0, colon);
        if (!piece.empty()) {
            auto value = format::parseDecimal(piece);
            if (!value || count == pieces.size()) return std::nullopt;
            pieces[count++] = *value;
        }
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    if (count == 0) return std::nullopt;
    double value = pieces[0];
    for (size_t i = 1; i < count; ++i)
        value = value * 60 + pieces[i];
    return value;
}

} // namespace vexa::TimeFormat
