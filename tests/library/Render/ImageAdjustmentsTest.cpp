/*
 * Pins down how picture adjustments are clamped, combined, printed, parsed and turned into a
 * straightening zoom. The same value type then passes through two users: AdjustRef, which holds
 * one set of adjustments beside an optional split position, and ImageLook, which gives a set an id
 * and a name and takes it to JSON and back.
 */
#include "Render/ImageAdjustments.h"

#include "Core/VexaError.h"
#include "Render/AdjustRef.h"
#include "Render/ImageLook.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using Key = ImageAdjustments::Key;

TEST(ImageAdjustments, CombiningClampsAndIdentityIgnoresTheSignOfZero) {
    ImageAdjustments negativeZero;
    // Negative zero equals zero under ==, so a set holding it must still count as untouched; a
    // comparison of bits would tell the two apart.
    negativeZero.exposure = -0.0;
    EXPECT_TRUE(negativeZero.isIdentity());
    EXPECT_FALSE(ImageAdjustments().with(3).changesColor());
    EXPECT_TRUE(ImageAdjustments({{Key::tint, 1}}).changesColor());

    const auto sum = [](Key key, double a, double b) {
        return ImageAdjustments({{key, a}}).combined(ImageAdjustments({{key, b}}))[key];
    };
    // The sum itself is held to the key's own range: 1.5 + 1.0 = 2.5 becomes 2, -16 becomes -10
    // and 130 becomes 100.
    EXPECT_EQ(sum(Key::exposure, 1.5, 1.0), 2);
    EXPECT_EQ(sum(Key::straighten, -8, -8), -10);
    EXPECT_EQ(sum(Key::vignette, 60, 70), 100);

    ImageAdjustments adjust;
    adjust.set(Key::temperature, 250);
    EXPECT_EQ(adjust.temperature, 100);
    // NaN slips through an ordinary clamp because its comparisons are false, so set() has to treat
    // it apart; here it replaces the stored 100 with 0.
    adjust.set(Key::temperature, NAN);
    EXPECT_EQ(adjust.temperature, 0);
    adjust.temperature = 250; // by name: as given
    EXPECT_EQ(adjust.temperature, 250);
    EXPECT_EQ(ImageAdjustments().with(25).straighten, 25);
}

TEST(ImageAdjustments, SummaryAndValueTexts) {
    EXPECT_EQ(ImageAdjustments().summary(), "none");
    EXPECT_EQ(ImageAdjustments({{Key::exposure, 0.3}, {Key::contrast, -20}}).summary(),
              "exposure +0.30, contrast \u221220");
    // A value too small to show is still listed because it is not zero, but it rounds to 0 and
    // loses its sign.
    EXPECT_EQ(ImageAdjustments({{Key::contrast, 0.00005}}).summary(), "contrast 0");
    EXPECT_EQ(ImageAdjustments::format(Key::straighten, -2.5), "\u22122.5\u00B0");
    EXPECT_EQ(ImageAdjustments::format(Key::vibrance, 12.4), "+12");
    // Halves round away from zero: 12.5 gives +13, where printf-style rounding to even would give
    // 12.
    EXPECT_EQ(ImageAdjustments::format(Key::vibrance, 12.5), "+13");
    EXPECT_EQ(ImageAdjustments::format(Key::exposure, 0), "0.00");
    EXPECT_EQ(ImageAdjustments::format(Key::straighten, 0), "0.0\u00B0");
}

TEST(ImageAdjustments, KeysGroupsAndNames) {
    using Group = ImageAdjustments::Group;
    const auto level = ImageAdjustments::keys(Group::level);
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0], Key::straighten);
    const auto color = ImageAdjustments::keys(Group::color);
    EXPECT_EQ(std::vector<Key>(color.begin(), color.end()),
              (std::vector<Key>{Key::temperature, Key::tint, Key::saturation, Key::vibrance}));
    size_t grouped = 0;
    for (Group group : ImageAdjustments::allGroups)
        for (Key key : ImageAdjustments::keys(group)) {
            EXPECT_EQ(ImageAdjustments::group(key), group);
            ++grouped;
        }
    EXPECT_EQ(grouped, ImageAdjustments::keyCount);
    EXPECT_EQ(ImageAdjustments::rawValue(Group::color), "Color");
    EXPECT_EQ(ImageAdjustments::keyForCLIName("EV"), Key::exposure);
    EXPECT_EQ(ImageAdjustments::keyForCLIName("rotate"), Key::straighten);
    EXPECT_EQ(ImageAdjustments::keyForCLIName(" sat"), std::nullopt);
}

TEST(ImageAdjustments, ParsesNameValueText) {
    const auto parsed = ImageAdjustments::parse("exposure=0.3, Contrast=15, sat=-100");
    EXPECT_EQ(parsed, ImageAdjustments({{Key::exposure, 0.3}, {Key::contrast, 15}, {Key::saturation, -100}}));
    EXPECT_EQ(parsed.summary(), "exposure +0.30, contrast +15, saturation \u2212100");
    EXPECT_EQ(ImageAdjustments::parse("temp=500").temperature, 100);
    EXPECT_EQ(ImageAdjustments::parse("straighten=2.5\u00B0").straighten, 2.5);
    // No-break space and tab are trimmed too, and the later of two values for one key wins, so 12
    // gives way to 3.
    EXPECT_EQ(ImageAdjustments::parse("\u00A0vib=+12\t, vib=3").vibrance, 3);
    EXPECT_EQ(ImageAdjustments::parse("ev=inf, tint=nan"), ImageAdjustments());
    EXPECT_EQ(ImageAdjustments::parse(""), ImageAdjustments());
    EXPECT_EQ(ImageAdjustments::parse(" , ,, "), ImageAdjustments());

    const std::string names =
        "exposure, contrast, highlights, shadows, temperature, tint, saturation, vibrance, "
        "sharpness, dehaze, vignette, straighten";
    // Each bad item follows a good one and carries a trailing space, so the message must quote
    // that item alone, trimmed. The typographic minus that summary() prints is not accepted as
    // input.
    for (const char* bad : {"exposure", "=0.3", "exposure =0.3", "exposure=bright", "exposure=", "glow=3",
                            "exposure=\u22120.3", "exposure=0.3x"}) {
        try {
            ImageAdjustments::parse(std::string("sat=10, ") + bad + " ");
            ADD_FAILURE() << bad;
        } catch (const VexaError& error) {
            EXPECT_EQ(error.kind(), VexaError::Kind::exportFailed);
            EXPECT_EQ(error.message(), std::string("bad adjustment '") + bad +
                                           "': expected name=value, e.g. exposure=0.3 (names: " + names +
                                           ")");
        }
    }
}

TEST(ImageAdjustments, StraighteningZoomCoversTheTurnedFrame) {
    EXPECT_EQ(ImageAdjustments::zoom({1920, 1080}, 0), 1);
    // cos 10° + 16/9 · sin 10° = 0.9848 + 0.3087 = 1.2935. The long side over the short one
    // counts, so a portrait frame turned the other way needs the same zoom.
    EXPECT_NEAR(ImageAdjustments::zoom({1920, 1080}, 10), 1.2935, 1e-4);
    EXPECT_NEAR(ImageAdjustments::zoom({1080, 1920}, -10), 1.2935, 1e-4);
    EXPECT_EQ(ImageAdjustments::zoom({0, 1080}, 7), 1);
}

TEST(AdjustRef, SplitIsHeldToTheLaneAndNoNumberIsNoDivider) {
    AdjustRef box(ImageAdjustments({{Key::tint, 5}}));
    EXPECT_EQ(box.split(), std::nullopt);
    box.setSplit(1.7);
    EXPECT_EQ(box.split(), 1.0);
    box.setSplit(-0.2);
    EXPECT_EQ(box.split(), 0.0);
    box.setSplit(NAN);
    EXPECT_EQ(box.split(), std::nullopt);
    // A real position goes in first, so that an empty result shows infinity clearing the split
    // instead of being clamped to 1.
    box.setSplit(0.4);
    box.setSplit(INFINITY);
    EXPECT_EQ(box.split(), std::nullopt);
    box.update([](ImageAdjustments& a) { a.set(Key::tint, 500); });
    EXPECT_EQ(box.value().tint, 100);
}

TEST(ImageLook, BuiltInLooksByIdOrName) {
    ASSERT_EQ(ImageLook::builtIn().size(), 6u);
    // Case is ignored against both id and name, but spaces and hyphens must match one of the two
    // exactly.
    for (const char* name : {"dust-cut", "Dust cut", "DUST CUT", "Dust-Cut"})
        EXPECT_EQ(ImageLook::named(name)->id, "dust-cut") << name;
    for (const char* name : {"dustcut", "Dust  cut", " dust-cut"})
        EXPECT_EQ(ImageLook::named(name), std::nullopt) << name;
    EXPECT_EQ(ImageLook::named("Mono")->adjustments,
              ImageAdjustments({{Key::saturation, -100}, {Key::contrast, 30}, {Key::dehaze, 15}}));
    for (const auto& look : ImageLook::builtIn())
        EXPECT_EQ(look.adjustments.straighten, 0);

    const JSON warm = ImageLook::named("warm")->toJSON();
    // Only the changed keys are written; fromJSON leaves the absent ones at 0, which is why an
    // empty object gives the identity below.
    EXPECT_EQ(warm["adjustments"], JSON({{"temperature", 30.0}, {"contrast", 10.0}, {"vibrance", 10.0}}));
    EXPECT_EQ(ImageLook::fromJSON(warm, "look"), *ImageLook::named("warm"));
    EXPECT_EQ(ImageLook::fromJSON(JSON({{"id", "x"}, {"name", "X"}, {"adjustments", JSON::object()}}), "look")
                  .adjustments,
              ImageAdjustments());
    EXPECT_THROW(ImageLook::fromJSON(JSON({{"id", "x"}, {"adjustments", JSON::object()}}), "look"),
                 JSONDecodeError);
}

} // namespace
} // namespace vexa
