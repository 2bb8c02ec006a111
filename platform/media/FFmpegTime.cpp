#include "platform/media/FFmpegTime.h"

extern "C" {
#include <libavutil/avutil.h>
}

#include <limits>

namespace vexa::media {

std::optional<MediaTime> toMediaTime(int64_t value, AVRational timeBase) {
    if (value == AV_NOPTS_VALUE || timeBase.num <= 0 || timeBase.den <= 0) return std::nullopt;
    __int128 scaled = static_cast<__int128>(value) * timeBase.num;
    if (scaled > std::numeric_limits<int64_t>::max() || scaled < std::numeric_limits<int64_t>::min())
        return std::nullopt;
    return MediaTime(static_cast<int64_t>(scaled), timeBase.den);
}

int64_t toTicks(MediaTime time, AVRational timeBase) {
    if (!time.isValid() || timeBase.num <= 0 || timeBase.den <= 0) return 0;
    // ticks = value * den / (timescale * num), rounded towards minus infinity.
    const __int128 numerator = static_cast<__int128>(time.value) * timeBase.den;
    const __int128 denominator = static_cast<__int128>(time.timescale) * timeBase.num;
    __int128 ticks = numerator / denominator;
    if ((numerator % denominator != 0) && (numerator < 0)) --ticks;
    if (ticks > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (ticks < std::numeric_limits<int64_t>::min() + 1) return std::numeric_limits<int64_t>::min() + 1;
    return static_cast<int64_t>(ticks);
}

} // namespace vexa::media
