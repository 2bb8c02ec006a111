/*
 * Checks the text and JSON forms of transitions, the opacities and fades worked out from a
 * position or time, and the table of export presets. Typed text is read leniently while stored
 * words and preset ids must match exactly, and the tests hold both sides of that difference. The
 * numeric cases sit at the points where a rule changes, such as the middle of a transition or the
 * place where two fades meet.
 */
#include "Render/ClipTransition.h"
#include "Render/ExportPreset.h"
#include "Render/FrameFade.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(ClipTransition, ParsesKindWordsAndLengths) {
    // Case, underscores and spaces around the parts do not matter, and a missing length takes the
    // kind's default. Positive lengths are clamped: 9 becomes 2.0 and 0.1 becomes 0.2. Zero,
    // negative, unreadable or infinite lengths reject the whole text, as does 1e400, which is too
    // large for a double. A cut drops its length.
    const struct {
        const char* text;
        std::optional<ClipTransition> expected;
    } cases[] = {
        {"dissolve:1.2s", ClipTransition{TransitionKind::dissolve, 1.2}},
        {"Whip pan", ClipTransition{TransitionKind::whip, 0.4}},
        {" Dip_To_Black : 9 ", ClipTransition{TransitionKind::dipToBlack, 2.0}},
        {"crossfade:0.1", ClipTransition{TransitionKind::dissolve, 0.2}},
        {"cut:3", ClipTransition::cut},
        {"flash:0", std::nullopt},
        {"zoom:abc", std::nullopt},
        {"zoom:-1", std::nullopt},
        {"dissolve:+1.5", ClipTransition{TransitionKind::dissolve, 1.5}},
        {"dissolve:inf", std::nullopt},
        {"dissolve:nan", std::nullopt},
        {"dissolve:1e400", std::nullopt},
        {"sparkle", std::nullopt},
        {":", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipTransition::parse(c.text), c.expected) << c.text;
    EXPECT_EQ(transitionKindForCLIName("dip to black"), TransitionKind::dipToBlack);
    // Unlike the command-line lookup above, this one takes the stored word only, so a capital
    // letter is enough to miss.
    EXPECT_EQ(transitionKind("Dissolve"), std::nullopt);
}

TEST(ClipTransition, SummaryAndStoredForm) {
    EXPECT_EQ(ClipTransition::make(TransitionKind::dipToBlack, 1.0).summary(), "Dip to Black 1.0 s");
    EXPECT_EQ(ClipTransition::cut.summary(), "Cut");
    EXPECT_EQ(ClipTransition::fromJSON(JSON({{"kind", "flash"}}), "t"),
              (ClipTransition{TransitionKind::flash, 0.4}));
    // A missing kind reads as a cut, and its duration is dropped. An unknown kind throws instead,
    // as the last check shows.
    EXPECT_EQ(ClipTransition::fromJSON(JSON({{"duration", 1.5}}), "t"), ClipTransition::cut);
    EXPECT_EQ(ClipTransition::fromJSON(JSON({{"kind", "whip"}, {"duration", 7}}), "t").duration, 2.0);
    EXPECT_THROW(ClipTransition::fromJSON(JSON({{"kind", "wipe"}}), "t"), JSONDecodeError);
}

TEST(ClipTransition, OverlayOpacities) {
    // The pair goes from {1, 0} at the start to {0, 1} at the end. Dissolve blends the two; whip,
    // zoom and flash are seen with one overlay full and the other absent.
    EXPECT_EQ(overlayOpacity(TransitionKind::dissolve, 0.5), (OverlayOpacity{0.5, 0.5}));
    EXPECT_EQ(overlayOpacity(TransitionKind::whip, 0.2), (OverlayOpacity{1, 0}));
    EXPECT_EQ(overlayOpacity(TransitionKind::zoom, 0.8), (OverlayOpacity{0, 1}));
    // A cut gives the second overlay already at 0.5, whereas flash still gives the first at 0.49.
    EXPECT_EQ(overlayOpacity(TransitionKind::cut, 0.5), (OverlayOpacity{0, 1}));
    EXPECT_EQ(overlayOpacity(TransitionKind::flash, 0.49), (OverlayOpacity{1, 0}));
    // Both overlays are gone at the middle of a dip to black, and the second is back in full at
    // the end.
    EXPECT_EQ(overlayOpacity(TransitionKind::dipToBlack, 0.5), (OverlayOpacity{0, 0}));
    EXPECT_EQ(overlayOpacity(TransitionKind::dipToBlack, 1), (OverlayOpacity{0, 1}));
}

TEST(FrameFade, FadesAreHeldToHalfTheMovie) {
    // The movie lasts 4 s, so fades of 3 and 2 s may each take 2 s at most. The level is then 1 /
    // 2 at 1 s and (4 - 3) / 2 at 3 s, and reaches 1 only at 2 s, where they meet.
    const FrameFade fade(3, 2, 4);
    EXPECT_EQ(fade.start, 2);
    EXPECT_EQ(fade.end, 2);
    EXPECT_EQ(fade.level(1), 0.5);
    EXPECT_EQ(fade.level(3), 0.5);
    EXPECT_EQ(fade.level(0), 0);
    EXPECT_EQ(fade.level(2), 1);
    // A negative length counts as no fade.
    EXPECT_TRUE(FrameFade(-1, 0, 10).isNone());
    EXPECT_EQ(FrameFade(0, 1, 10).level(9.5), 0.5);
}

TEST(ExportPreset, TableLookupsAndTitles) {
    ASSERT_EQ(ExportPreset::all().size(), 8u);
    const auto shorts = ExportPreset::named("youtube-shorts");
    // An unknown id gives an empty optional, so this must hold before the fields are read.
    ASSERT_TRUE(shorts);
    EXPECT_EQ(shorts->size(), (image::Size{1080, 1920}));
    EXPECT_EQ(shorts->maxFPS, 60);
    EXPECT_EQ(shorts->codec, VideoCodec::h264);
    EXPECT_EQ(shorts->videoBitrate, 12'000'000);
    EXPECT_EQ(shorts->audioBitrate, 256'000);
    EXPECT_EQ(shorts->maxDuration, 180);
    EXPECT_EQ(shorts->safeInsets, (Insets{0.11, 0.04, 0.2, 0.13}));
    EXPECT_EQ(shorts->title(), "YouTube \u2013 Shorts 9:16");
    EXPECT_EQ(ExportPreset::named("youtube-1080p"), ExportPreset::defaultPreset());
    // Ids are compared exactly: neither case nor a leading space is forgiven.
    EXPECT_EQ(ExportPreset::named("YouTube-1080p"), std::nullopt);
    EXPECT_EQ(ExportPreset::named(" youtube-1080p"), std::nullopt);
    EXPECT_EQ(ExportPreset::named("instagram-square")->title(), "Instagram \u2013 Square 1:1");

    int vertical = 0, limited = 0;
    for (const auto& preset : ExportPreset::all()) {
        // Each true adds 1, so the loop counts the presets that are vertical or limited in length.
        vertical += preset.isVertical();
        limited += preset.maxDuration.has_value();
        // Compares two conditions, so it fails both when youtube-4k is not HEVC and when another
        // preset is.
        EXPECT_EQ(preset.codec == VideoCodec::hevc, preset.id == "youtube-4k");
    }
    EXPECT_EQ(vertical, 4); // three 9:16 and the 4:5 feed
    EXPECT_EQ(limited, 3);
    EXPECT_EQ(ExportPreset::named("facebook-reel")->maxDuration, 90);

    EXPECT_EQ(insetsFromJSON(insetsJSON(verticalSocialInsets), "insets"), verticalSocialInsets);
    // The right inset is missing, and it is not filled in with zero.
    EXPECT_THROW(insetsFromJSON(JSON({{"top", 0}, {"left", 0}, {"bottom", 0}}), "insets"), JSONDecodeError);
    EXPECT_EQ(videoCodec("hevc"), VideoCodec::hevc);
    EXPECT_EQ(videoCodec("H264"), std::nullopt);
}

} // namespace
} // namespace vexa
