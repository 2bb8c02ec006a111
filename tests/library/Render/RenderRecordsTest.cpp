/*
 * Checks the small records stored with a project: transitions, image adjustments and framings.
 * Each is made or read from JSON with values out of range, then compared with what is kept and
 * what is written back. Numbers out of range are clamped, while JSON of the wrong shape throws
 * JSONDecodeError.
 */
#include "Render/ClipTransition.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "support/ProcessLocale.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(ClipTransition, LengthsAreBoundedAndACutHasNone) {
    const struct {
        TransitionKind kind;
        std::optional<double> given;
        double expected;
    } cases[] = {{TransitionKind::dissolve, std::nullopt, 0.8},
                 {TransitionKind::whip, 0.1, 0.2},
                 {TransitionKind::zoom, 5, 2.0},
                 {TransitionKind::cut, 1.5, 0},
                 {TransitionKind::dipToBlack, std::nullopt, 1.0},
                 {TransitionKind::flash, NAN, 0.4}, // a length that is no number takes the default
                 {TransitionKind::whip, INFINITY, 0.4}};
    // Finite lengths are held to 0.2 to 2 s, so 0.1 becomes 0.2 and 5 becomes 2. Infinity is not
    // clamped to 2 but takes the kind's default, 0.4 for a whip.
    for (const auto& c : cases)
        EXPECT_EQ(ClipTransition::make(c.kind, c.given).duration, c.expected);
    EXPECT_EQ(ClipTransition::make(TransitionKind::dipToBlack).toJSON(),
              JSON({{"kind", "dip-to-black"}, {"duration", 1.0}}));
    EXPECT_EQ(ClipTransition::cut.toJSON(), JSON({{"kind", "cut"}}));
}

TEST(ImageAdjustments, StoresOnlyChangesAndClampsWhatItReads) {
    EXPECT_EQ(ImageAdjustments().toJSON(), JSON::object());
    const auto read =
        ImageAdjustments::fromJSON(JSON::parse(R"({"exposure": 5, "sharpness": -3, "other": 1})"), "adjust");
    // An exposure of 5 is held to 2. A sharpness of -3 is held to 0, which is its default, so it
    // is missing from the JSON written back, as is the unknown key.
    EXPECT_EQ(read.exposure, 2);
    EXPECT_EQ(read.sharpness, 0);
    EXPECT_EQ(read.toJSON(), JSON({{"exposure", 2.0}}));
    EXPECT_THROW(ImageAdjustments::fromJSON(JSON::parse(R"({"exposure": "bright"})"), "adjust"),
                 JSONDecodeError);
    ImageAdjustments adjust;
    adjust.set(ImageAdjustments::Key::straighten, INFINITY);
    // Setting infinity leaves the adjustments as they were.
    EXPECT_TRUE(adjust.isIdentity());
}

TEST(FramingSet, ShapesShareFramingsByAspectAndCentredOnesAreDropped) {
    // The key is width over height to two decimals: 1920 / 1080 = 1.777… gives "1.78". A height of
    // zero gives "1.00" instead of a division by zero.
    EXPECT_EQ(FramingSet::key(1920, 1080), "1.78");
    EXPECT_EQ(FramingSet::key(1080, 1920), "0.56");
    EXPECT_EQ(FramingSet::key(100, 0), "1.00");
    {
        // Keys are stored in documents: the same in every locale.
        const test::ProcessLocale german(test::commaDecimalLocale);
        ASSERT_TRUE(german.active());
        EXPECT_EQ(FramingSet::key(4, 5), "0.80");
    }
    FramingSet set;
    set.setFraming(1920, 1080, {0.5, 0, 2});
    // 1280 × 720 has the key "1.78" too, so it finds the framing set for 1920 × 1080.
    EXPECT_EQ(set.framing(1280, 720), (Framing{0.5, 0, 2}));
    EXPECT_EQ(FramingSet::fromJSON(set.toJSON(), "framings"), set);
    // An offset of 1e-7 counts as centred, so this removes the shared entry rather than replacing
    // it.
    set.setFraming(1280, 720, {1e-7, 0, 1});
    EXPECT_TRUE(set.empty());
    EXPECT_THROW(FramingSet::fromJSON(JSON::object(), "framings"), JSONDecodeError);
    EXPECT_THROW(FramingSet::fromJSON(JSON::parse(R"({"byShape": {"1.78": {"x": 0, "y": 0}}})"), "framings"),
                 JSONDecodeError);
}

TEST(FramingSet, CopiesShareOneMapUntilOneIsFramedAgain) {
    FramingSet set;
    set.setFraming(1920, 1080, {0.5, 0, 2});
    const FramingSet copy = set;
    // Compares addresses, not contents: copying the set does not copy its map.
    EXPECT_EQ(&copy.byShape(), &set.byShape());
    set.setFraming(1080, 1920, {0, 0.5, 2});
    // The write gave the set a map of its own; the copy keeps the old one with its single entry.
    EXPECT_NE(&copy.byShape(), &set.byShape());
    EXPECT_EQ(copy.byShape().size(), 1u);
    EXPECT_EQ(copy.framing(1080, 1920), Framing::centered());
    EXPECT_EQ(set.framing(1080, 1920), (Framing{0, 0.5, 2}));
    EXPECT_NE(copy, set);
}

} // namespace
} // namespace vexa
