// The timeline's texts and small arithmetic, without widgets.
#include "app/Timeline/TimelineText.h"

#include "app/Timeline/MusicLayout.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace vexa::app::timeline {
namespace {

// Checks the functions that turn seconds, clip counts, transitions and music settings into the
// timeline's texts, card sizes and drag positions. The tests call them with literal values and
// compare exact results, so a changed word, separator or rounding fails here. No model or player
// takes part, and each test builds its own timings, song or envelope. The one piece of shared
// state is the default locale, which the first test swaps and puts back.
TEST(TimelineTextTest, LengthAndLimit) {
    // The dissolve overlaps the two clips by its second: 4 + 4 − 1 = 7 s.
    const MontageTiming dissolves({4, 4},
                                  {ClipTransition::cut, ClipTransition::make(TransitionKind::dissolve, 1)});
    EXPECT_EQ(lengthText(dissolves.duration, 2), QStringLiteral("0:07.0 · 2 clips"));
    EXPECT_EQ(lengthText(0, 0), QStringLiteral("0:00.0 · 0 clips"));
    ExportPreset preset = ExportPreset::defaultPreset();
    preset.maxDuration = 60;
    // A video exactly as long as the limit is allowed; the warning starts above it.
    EXPECT_FALSE(limitWarning(preset, 60.0));
    ASSERT_TRUE(limitWarning(preset, 60.1));
    EXPECT_EQ(*limitWarning(preset, 60.1), QString::fromStdString(preset.title()) + " allows up to 1:00.");
    preset.maxDuration.reset();
    EXPECT_FALSE(limitWarning(preset, 1e6));
    // Cuts lie between clips, so 4 clips have 3 cuts.
    EXPECT_EQ(cutCountText(1, 4), QStringLiteral("1 of 3 cuts have their own."));
    EXPECT_FALSE(cutCountText(0, 4));
    // The default locale belongs to the whole process, so it is kept here and restored for the
    // tests that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(cutCountText(1500, 2000), QStringLiteral("1.500 of 1.999 cuts have their own."));
    // Counts take the locale's thousands separator, while times keep their point: 2000 s is 33 min
    // 20.0 s.
    EXPECT_EQ(lengthText(2000, 2000), QStringLiteral("33:20.0 · 2.000 clips"));
    EXPECT_EQ(lengthText(4, 1), QStringLiteral("0:04.0 · 1 clip"));
    EXPECT_EQ(exportTitle(2000), QStringLiteral("Timeline · 2.000 clips"));
    EXPECT_EQ(exportTitle(1), QStringLiteral("Timeline · 1 clip"));
    QLocale::setDefault(before);
}

TEST(TimelineTextTest, ExportNames) {
    EXPECT_EQ(exportTitle(5), QStringLiteral("Timeline · 5 clips"));
    EXPECT_EQ(exportBaseName(QStringLiteral("/p/Alps 2026/Alps 2026.json")), QStringLiteral("Alps 2026"));
    // Only the last extension goes, so a dot inside the name stays.
    EXPECT_EQ(exportBaseName(QStringLiteral("/p/a.b.json")), QStringLiteral("a.b"));
    EXPECT_EQ(exportBaseName(std::nullopt), QStringLiteral("Vexa Editor"));
}

TEST(TimelineTextTest, ClipFactsAndTheBeatBadge) {
    // Tenths are cut, not rounded: 20 − 12.34 = 7.66 reads 0:07.6.
    EXPECT_EQ(rideClipDetail("Ride 1", 12.34, 20.0), QStringLiteral("Ride 1 · 0:12.3–0:20.0 · 0:07.6"));
    EXPECT_EQ(photoClipDetail("Dawn", 0, 4), QStringLiteral("Dawn · photo · 0:04.0"));
    EXPECT_EQ(beatBadge({3.52}, 0, 0, 4), QStringLiteral("plays 0:03.5 on the beat"));
    // A beat length only 0.03 s off the In–Out length earns no badge; 3.52 against 4 does.
    EXPECT_FALSE(beatBadge({4.03}, 0, 0, 4));
    EXPECT_FALSE(beatBadge({3.52}, 1, 0, 4)); // the lists disagree for a moment
    EXPECT_EQ(beatTooltip(3.52, 0, 4), QStringLiteral("Trimmed to the beat: plays 0:03.5 (In–Out 0:04.0)"));
}

TEST(TimelineTextTest, CardsAndProgress) {
    EXPECT_EQ(cardWidth(10), 130);
    EXPECT_EQ(cardWidth(50), 200);
    EXPECT_EQ(cardWidth(120), 300);
    // Only the first and third clips play, at 0…4 s and 4…8 s, so 5 s is (5 − 4) / 4 = 0.25 into
    // the third.
    const MontageClipTiming timing(std::vector<std::optional<double>>{4, std::nullopt, 4, 0}, {});
    EXPECT_EQ(cardProgress(timing, 2, 5), 0.25);
    EXPECT_FALSE(cardProgress(timing, 0, 5));
    EXPECT_FALSE(cardProgress(timing, 1, 5)); // its source is gone: not in the video
    EXPECT_FALSE(cardProgress(timing, 3, 8)); // a clip of no length is not in the video either
}

TEST(TimelineTextTest, ChipsAndSliders) {
    const ClipTransition dissolve = ClipTransition::make(TransitionKind::dissolve, 0.8);
    EXPECT_EQ(chipTooltip(dissolve, false, 1),
              QStringLiteral("Dissolve 0.8 s (the default) into clip 2. Click to change."));
    EXPECT_EQ(chipTooltip(ClipTransition::make(TransitionKind::flash, 0.4), true, 1),
              QStringLiteral("Flash 0.4 s into clip 2. Click to change."));
    EXPECT_EQ(popoverTitle(2), QStringLiteral("Clip 2 → Clip 3"));
    // Lengths snap to tenths and stop at 0.2 s at the low end; the kind stays.
    EXPECT_EQ(withLength(dissolve, 1.26), ClipTransition::make(TransitionKind::dissolve, 1.3));
    EXPECT_EQ(withLength(dissolve, 0.0), ClipTransition::make(TransitionKind::dissolve, 0.2));
    EXPECT_EQ(lengthLabel(1.3), QStringLiteral("Length 1.3 s"));
}

TEST(TimelineTextTest, MusicTexts) {
    // The song's seconds are cut (205.7 s is 3:25) but the tempo is rounded (127.6 to 128).
    EXPECT_EQ(musicDetails(205.7, true, 127.6), QStringLiteral("3:25 · 128 BPM"));
    EXPECT_EQ(musicDetails(205.7, false, 0), QStringLiteral("3:25 · no steady beat"));
    EXPECT_EQ(percent(0.9), QStringLiteral("90%"));
    EXPECT_EQ(percent(0.25), QStringLiteral("25%"));
    EXPECT_EQ(fadeOutLabel(2), QStringLiteral("Fade out 2.0 s"));
    EXPECT_EQ(fadeOutLabel(0), QStringLiteral("Fade out 0.0 s"));
    EXPECT_EQ(runOutNote(150),
              QStringLiteral("The song runs out at 2:30; ride audio comes back up after that."));
    EXPECT_EQ(startsAtText(12.34), QStringLiteral("Starts at 0:12.3"));
}

TEST(TimelineTextTest, TheSongsPlayedPart) {
    MusicBed song;
    song.duration = 180;
    MusicSettings settings;
    settings.offset = 30;
    const PlayedPart under200 = playedPart(song, settings, 200);
    // Starting 30 s into a 180 s song leaves 150 s to play.
    EXPECT_EQ(under200.playLength, 150);
    EXPECT_TRUE(under200.runsOut);
    EXPECT_FALSE(playedPart(song, settings, 120).runsOut);
    // An overshoot of 0.05 s is tolerated and does not count as running out.
    EXPECT_FALSE(playedPart(song, settings, 150.05).runsOut);
    const PlayedPart empty = playedPart(song, settings, 0);
    EXPECT_FALSE(empty.runsOut);
    // With no video the part still has a length of 0.5 s.
    EXPECT_EQ(empty.length, 0.5);
}

TEST(TimelineTextTest, WaveformBarsAndDrags) {
    const std::vector<float> envelope(3600, 0.5f);
    const auto bars = waveBars(envelope, 300, 36, 180, 30, 60);
    // One bar for every 2 points: 300 / 2 = 150, the last at x 298.
    ASSERT_EQ(bars.size(), 150u);
    EXPECT_EQ(bars.back().x, 298);
    EXPECT_EQ(bars[0].height, 18);
    EXPECT_FALSE(bars[24].played); // x 48
    // Second 30 lies at 30 / 180 × 300 = 50 points, and the bars on both edges count as played.
    EXPECT_TRUE(bars[25].played);  // x 50
    EXPECT_TRUE(bars[75].played);  // x 150
    EXPECT_FALSE(bars[76].played);
    EXPECT_TRUE(waveBars({}, 300, 36, 180, 0, 1).empty());

    // Song 180 s, strip 300 points, played part 30…90 s (50…150 points).
    EXPECT_EQ(dragValue(dragOrigin(100, 300, 180, 30, 60), 30, 300, 180), 48);
    // A press outside the played part moves its start there: 200 points are 120 s.
    EXPECT_EQ(dragValue(dragOrigin(200, 300, 180, 30, 60), 0, 300, 180), 120);
    // The start stops 1 s before the song's end, and at 0 on the other side.
    EXPECT_EQ(dragValue(dragOrigin(100, 300, 180, 30, 60), 1000, 300, 180), 179);
    EXPECT_EQ(dragValue(dragOrigin(100, 300, 180, 30, 60), -1000, 300, 180), 0);
}

} // namespace
} // namespace vexa::app::timeline
