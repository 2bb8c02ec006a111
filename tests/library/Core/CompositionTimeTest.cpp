/*
 * Checks that compositionTime places seconds on the nearest whole tick, 90000 a second unless told
 * otherwise, and throws VexaError for NaN, infinities and huge values.
 */
#include "Core/CompositionTime.h"

#include "Core/VexaError.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(CompositionTime, NearestTickOrARefusal) {
    // 1001.0 / 30000 has no exact double, so cutting off instead of rounding could miss tick 3003.
    const std::pair<double, media::MediaTime> placed[] = {
        {0, {0, 90000}},           {1.5, {135000, 90000}},
        {1.0 / 30, {3000, 90000}}, {1001.0 / 30000, {3003, 90000}},
        {-2, {-180000, 90000}},    {7200, {648000000, 90000}},
    };
    for (const auto& [seconds, time] : placed)
        EXPECT_EQ(compositionTime(seconds), time) << seconds;
    EXPECT_EQ(compositionTime(0.25, 600), (media::MediaTime{150, 600}));
    for (double wrong : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300})
        EXPECT_THROW(compositionTime(wrong), VexaError) << wrong;
}

} // namespace
} // namespace vexa
