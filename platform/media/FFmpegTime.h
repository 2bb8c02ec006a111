#pragma once

// Conversions between FFmpeg's ticks and MediaTime. Only .cpp files include
// this: it pulls in FFmpeg's C headers.

#include "platform/media/MediaTime.h"

#include <optional>

extern "C" {
#include <libavutil/avutil.h>
}

namespace vexa::media {

// `value` ticks of `timeBase` as an exact MediaTime; nullopt when unknown or
// when it does not fit (hostile time bases).
std::optional<MediaTime> toMediaTime(int64_t value, AVRational timeBase);
// `time` in ticks of `timeBase`, rounded down; saturates at the int64 range.
int64_t toTicks(MediaTime time, AVRational timeBase);

} // namespace vexa::media
