/*
 * Checks a volume curve made of time and gain points: reading it, multiplying two curves and
 * writing the result as volume ramps to a mix. Two points at one time form a step, and both sides
 * of it must survive each of these operations. An empty curve means full volume, so it changes
 * nothing in a product and writes no ramps.
 */
#include "Audio/GainCurve.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using Points = std::vector<GainCurve::Point>;

TEST(GainCurve, ValuesBetweenAroundAndAcrossSteps) {
    const GainCurve curve{{{1, 0}, {3, 1}, {3, 0.5}, {5, 0.5}}};
    // At the step itself the earlier point answers, so 3 gives 1; any later time reads the 0.5
    // side.
    const struct { double time, value; } cases[] = {{0, 0}, {1, 0}, {2, 0.5}, {3, 1}, {3.5, 0.5}, {9, 0.5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(curve.value(c.time), c.value) << c.time;
    EXPECT_EQ(GainCurve{}.value(4), 1);
    EXPECT_EQ((GainCurve{{{2, 0.3}}}.value(7)), 0.3);
}

TEST(GainCurve, ProductOverTheUnionOfTimes) {
    const GainCurve fall{{{0, 1}, {10, 0}}};
    EXPECT_EQ(fall.multiplied(GainCurve{}), fall);
    EXPECT_EQ(GainCurve{}.multiplied(GainCurve{}), GainCurve{});
    // The single point is a constant 0.5, but its time still joins the result: at 5 the fall has
    // reached 0.5, and 0.5 * 0.5 = 0.25.
    EXPECT_EQ(fall.multiplied(GainCurve{{{5, 0.5}}}).points, (Points{{0, 0.5}, {5, 0.25}, {10, 0}}));
}

TEST(GainCurve, ProductKeepsBothSidesOfAStep) {
    // The rides' sound under a song that ends at 40 s without a fade-out, times
    // the montage's start and end fades: it must come back to full after 40 s.
    const GainCurve ducking{{{0, 0.25}, {40, 0.25}, {40, 1}}};
    const GainCurve fades{{{0, 0}, {1, 1}, {59, 1}, {60, 0}}};
    const GainCurve product = ducking.multiplied(fades);
    EXPECT_EQ(product.points, (Points{{0, 0}, {1, 0.25}, {40, 0.25}, {40, 1}, {59, 1}, {60, 0}}));

    media::AudioMixInputParameters mix(1);
    product.apply(mix);
    EXPECT_FLOAT_EQ(mix.volume(*media::MediaTime::fromSeconds(20)), 0.25f);
    EXPECT_FLOAT_EQ(mix.volume(*media::MediaTime::fromSeconds(40.5)), 1.0f);
    EXPECT_FLOAT_EQ(mix.volume(*media::MediaTime::fromSeconds(59.5)), 0.5f);
}

TEST(GainCurve, ApplyWritesRampsAndSteps) {
    media::AudioMixInputParameters mix(1);
    GainCurve{{{2, 0.5}, {2.00005, 1}, {4, 1}}}.apply(mix);
    // The first ramp has no length and sets 0.5 from the very start. The rise between 2 and
    // 2.00005 s is too short for a ramp of its own; the next ramp simply begins at 1, at 2.00005 *
    // 90000 = 180004.5, rounded to 180005.
    const std::vector<media::VolumeRamp> expected = {
        {{media::MediaTime::zero(), media::MediaTime::zero()}, 0.5f, 0.5f},
        {media::TimeRange::fromStartEnd({180005, 90000}, {360000, 90000}), 1.0f, 1.0f}};
    EXPECT_EQ(mix.ramps(), expected);

    // A step as the curve's last change still takes effect.
    media::AudioMixInputParameters stepped(2);
    GainCurve{{{0, 0.25}, {3, 0.25}, {3, 1}}}.apply(stepped);
    EXPECT_FLOAT_EQ(stepped.volume({2 * 90000, 90000}), 0.25f);
    EXPECT_FLOAT_EQ(stepped.volume({4 * 90000, 90000}), 1.0f);

    media::AudioMixInputParameters untouched(3);
    GainCurve{}.apply(untouched);
    EXPECT_TRUE(untouched.ramps().empty());
}

} // namespace
} // namespace vexa
