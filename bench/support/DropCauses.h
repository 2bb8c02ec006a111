#pragma once

#include "platform/media/Player.h"

#include <algorithm>
#include <cstdio>

namespace vexa::bench {

// Where a stretch of playback gave its dropped frames up, and what a frame ahead cost
// to fetch (decode) and to draw, between two readings of a player's statistics.
inline void printDropCauses(const media::Player::Statistics& before, const media::Player::Statistics& after) {
    const auto drawn =
        static_cast<double>(std::max<int64_t>(after.framesRendered - before.framesRendered, 1));
    std::printf("  dropped by stride %lld, before fetch %lld, before draw %lld, after draw %lld; "
                "a frame ahead: fetch %.1f ms, draw %.1f ms (%.1f ms of it waiting for a core)\n",
                static_cast<long long>(after.droppedByStride - before.droppedByStride),
                static_cast<long long>(after.droppedBeforeFetch - before.droppedBeforeFetch),
                static_cast<long long>(after.droppedBeforeDraw - before.droppedBeforeDraw),
                static_cast<long long>(after.droppedAfterDraw - before.droppedAfterDraw),
                1000 * (after.fetchSeconds - before.fetchSeconds) / drawn,
                1000 * (after.drawSeconds - before.drawSeconds) / drawn,
                1000 * (after.drawWaitSeconds - before.drawWaitSeconds) / drawn);
}

} // namespace vexa::bench
