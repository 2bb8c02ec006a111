// The Compare workspace's plain rules: preview sizes and layouts, the export's
// title and length, mark rules and texts, the status line's order and the keys.
#include "app/Compare/CompareRules.h"

#include "Render/CompareComposition.h"
#include "app/Compare/CompareBuildKey.h"
#include "app/Compare/CompareText.h"
#include "app/Core/AppModel.h"
#include "app/Core/CompareRecipe.h"
#include "app/Preview/PreviewSize.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace vexa::app::compare {
namespace {

// The expected sizes cap the long side at 1280 and keep the shape: 1080 × 1350 shrinks by
// 1280/1350 to 1024 × 1280, while 1280 × 720 and 1080 × 1080 already fit and are not enlarged.
TEST(CompareRules, PreviewSizeAndAutomaticLayout) {
    struct Case {
        int width, height;
        QSize preview;
        CompareLayout layout;
    };
    for (const Case& c : {Case{1920, 1080, {1280, 720}, CompareLayout::sideBySide},
                          Case{1080, 1920, {720, 1280}, CompareLayout::stacked},
                          Case{1080, 1350, {1024, 1280}, CompareLayout::stacked},
                          Case{1280, 720, {1280, 720}, CompareLayout::sideBySide},
                          Case{1080, 1080, {1080, 1080}, CompareLayout::sideBySide}}) {
        const QSize size = previewRenderSize(c.width, c.height);
        EXPECT_EQ(size, c.preview) << c.width << "x" << c.height;
        // The layout is resolved from the reduced size, so shrinking must not change which side is
        // longer. A square frame counts as side by side; the taller ones are stacked.
        EXPECT_EQ(resolvedLayout(LayoutChoice::automatic, size.width(), size.height()), c.layout);
    }
    // An explicit choice wins over the shape: stacked on a wide frame, side by side on a tall one.
    EXPECT_EQ(resolvedLayout(LayoutChoice::stacked, 1920, 1080), CompareLayout::stacked);
    EXPECT_EQ(resolvedLayout(LayoutChoice::sideBySide, 1080, 1920), CompareLayout::sideBySide);
}

TEST(CompareRules, ExportLengthByMode) {
    RideAlignment alignment;
    alignment.aStart = 10;
    alignment.aEnd = 70; // a 60 s section
    alignment.bStart = 5;
    alignment.bAvailableEnd = 45; // B has 40 s
    // A race plays both rides in real time, so the shorter footage limits it: min(70 - 10, 45 - 5)
    // = 40.
    EXPECT_DOUBLE_EQ(exportDuration(alignment, CompareMode::race), 40);
    // Without a route ride B never reaches A's places: the comparison is as
    // short as any can be, not A's whole section.
    EXPECT_DOUBLE_EQ(exportDuration(alignment, CompareMode::positionLocked),
                     CompositionFactory::shortestComparison);
    // B now has 100 - 5 = 95 s, so A's 60 s section is the limit.
    alignment.bAvailableEnd = 100;
    EXPECT_DOUBLE_EQ(exportDuration(alignment, CompareMode::race), 60);
    // 3 - 5 gives -2 s, which must come out as the shortest length and not as a negative duration.
    alignment.bAvailableEnd = 3; // B's footage ends before its start
    EXPECT_DOUBLE_EQ(exportDuration(alignment, CompareMode::race), CompositionFactory::shortestComparison);
}

TEST(CompareRules, ExportTitleAndName) {
    EXPECT_EQ(exportTitle("A", "B", CompareMode::race), "A vs B · Race (real time)");
    EXPECT_EQ(exportTitle("Ann", "Bo", CompareMode::positionLocked), "Ann vs Bo · Position-locked");
    // The base name takes no mode, so both modes of one pair get the same name.
    EXPECT_EQ(exportBaseName("A", "B"), "A vs B");
}

TEST(CompareRules, MarksAreRefusedCloserThanFiftyMillisecondsInRideA) {
    const std::vector<SyncMark> marks{SyncMark(10, 3)};
    EXPECT_TRUE(hasMarkNear(marks, 10.04));
    EXPECT_TRUE(hasMarkNear(marks, 9.96));
    // In doubles 10.05 - 10 comes out a hair above 0.05, so this time lies just outside the limit,
    // while the two before it are 0.04 s away.
    EXPECT_FALSE(hasMarkNear(marks, 10.05));
    EXPECT_FALSE(hasMarkNear({}, 10));
    EXPECT_EQ(duplicateMarkToast("A"), "There's already a mark at this point in A");
}

TEST(CompareRules, NewMarkNumbersAndToasts) {
    const SyncMark start(5, 1), later(20, 14), earlier(2, 0);
    // The number is the one-based place of the mark's id in the list.
    EXPECT_EQ(markNumber({start, later}, later.id), 2u);
    // A mark put in front of the others becomes number 1, so the numbers of the marks behind it
    // move up by one.
    EXPECT_EQ(markNumber({earlier, start, later}, earlier.id), 1u);
    EXPECT_EQ(markNumber({start}, later.id), 1u); // not there: the count
    // Number 1 is worded as the start, higher ones by their number.
    EXPECT_EQ(markAddedToast(1), "Start mark set");
    EXPECT_EQ(markAddedToast(3), "Mark 3 added");
}

TEST(CompareRules, MarkingPlayersOpenAtTheLastMark) {
    // Without marks A opens at the time passed in and B at its beginning.
    const MarkingStart none = markingStart({}, 7.5);
    EXPECT_DOUBLE_EQ(none.a, 7.5);
    EXPECT_DOUBLE_EQ(none.b, 0);
    // The list is out of time order on purpose: the mark at A 30 comes first and is still the one
    // chosen, so the last mark is the latest in time, not the last element.
    const MarkingStart last = markingStart({SyncMark(30, 28), SyncMark(5, 2)}, 7.5);
    EXPECT_DOUBLE_EQ(last.a, 30);
    EXPECT_DOUBLE_EQ(last.b, 28);
}

TEST(CompareRules, SecondStepsNeverGoBelowZero) {
    // 0.4 - 1 would be -0.6 and is held at 0.
    EXPECT_DOUBLE_EQ(secondsStepTarget(0.4, -1), 0);
    EXPECT_DOUBLE_EQ(secondsStepTarget(10.0, 1), 11.0);
    // A time that is not a number must give a usable target too, here 0.
    EXPECT_DOUBLE_EQ(secondsStepTarget(std::numeric_limits<double>::quiet_NaN(), 1), 0);
}

TEST(CompareText, MarkTexts) {
    EXPECT_EQ(markCountText(0), "0 marks");
    EXPECT_EQ(markCountText(1), "1 mark");
    EXPECT_EQ(markCountText(3), "3 marks");
    EXPECT_EQ(markTitle(0), "Start");
    EXPECT_EQ(markTitle(2), "Mark 3");
    // 72.35 s is 1 min 12.35 s and shows one decimal, 12.3.
    EXPECT_EQ(markTimes(SyncMark(72.35, 65)), "A 1:12.3 \u2194 B 1:05.0");
    // The hours appear once a time reaches 3600 s; the other side keeps its short form.
    EXPECT_EQ(markTimes(SyncMark(3600, 0)), "A 1:00:00.0 \u2194 B 0:00.0");
    // The two spaces between the parts stay even when the second part is empty.
    EXPECT_EQ(rideChoiceText("GX010001", ""), "GX010001  ");
}

TEST(CompareText, StatusShowsTheFirstThatApplies) {
    RideAlignment gps;
    RideAlignment manual;
    manual.method = RideAlignment::Method::manual;
    // All three inputs are given here, and the error wins. Each following call drops the leading
    // one, so the order is error, running alignment, finished alignment, nothing.
    EXPECT_EQ(statusOf(gps, true, QString("broken")).kind, Status::Kind::error);
    EXPECT_EQ(statusOf(gps, true, std::nullopt).text, "Aligning by GPS…");
    EXPECT_EQ(statusOf(gps, false, std::nullopt).symbol, "location.north.line.fill");
    EXPECT_EQ(statusOf(manual, false, std::nullopt).symbol, "flag.checkered");
    EXPECT_EQ(statusOf(manual, false, std::nullopt).text, QString::fromStdString(manual.summary()));
    EXPECT_EQ(statusOf(std::nullopt, false, std::nullopt).kind, Status::Kind::none);
}

TEST(CompareRecipe, MissingFramingSetsOfADamagedProjectCountAsCentred) {
    CompareRecipe recipe;
    // One set for two lanes: the second lane has none and must fall back to the centred framing
    // instead of reading past the end.
    recipe.framings = {FramingSet{}};
    // 960 × 1080 is one lane of a 1920 × 1080 frame split side by side, so the request below finds
    // this framing under its own lane shape.
    recipe.framings[0].setFraming(960, 1080, Framing{0.5, 0, 2});
    const auto request = recipe.request(ExportPreset::defaultPreset(), {1920, 1080});
    EXPECT_EQ(request.layout, CompareLayout::sideBySide);
    EXPECT_EQ(request.framings.first.zoom, 2);
    EXPECT_EQ(request.framings.second, Framing::centered());
    // With no sets at all a request must still be possible, here for a tall frame.
    recipe.framings.clear();
    EXPECT_EQ(recipe.request(ExportPreset::defaultPreset(), {1080, 1920}).layout, CompareLayout::stacked);
}

TEST(CompareKeys, MarksCountOnlyUnderManualSync) {
    AppModel model;
    // The key decides whether to realign, so marks are left out of it while sync goes by GPS:
    // editing them then must not start any work.
    const AlignKey before = alignKey(model);
    model.setCompareMarks({SyncMark(1, 2)});
    EXPECT_EQ(alignKey(model), before);
    model.setCompareSync(RideAlignment::Method::manual);
    const AlignKey manual = alignKey(model);
    EXPECT_NE(manual, before);
    // A mark deleted and added again at the same times is a new mark.
    model.setCompareMarks({SyncMark(1, 2)});
    EXPECT_NE(alignKey(model), manual);
}

TEST(CompareKeys, TheBuildFollowsNamesAndEveryNewAlignment) {
    AppModel model;
    RideAlignment alignment;
    alignment.bStart = 4;
    // The last argument tells alignments apart, so the key differs even when the alignment's own
    // values are equal.
    const CompareBuildKey first = buildKey(model, alignment, 1);
    // A's Out moved: the same start of B, but a new alignment.
    EXPECT_NE(buildKey(model, alignment, 2), first);
    model.setNameA("Ann");
    EXPECT_NE(buildKey(model, alignment, 1), first);
    // The key compares by value and keeps no history: going back to the old name gives the first
    // key again.
    model.setNameA("A");
    EXPECT_EQ(buildKey(model, alignment, 1), first);
}

} // namespace
} // namespace vexa::app::compare
