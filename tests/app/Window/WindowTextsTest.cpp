/*
 * Compares the exact English text the window builds for its subtitle, mode segments, open
 * questions, copy progress and list cuts. The checks call plain functions with literal arguments
 * and compare whole strings, so punctuation, plurals and spacing all count. The number formats
 * depend on the process-wide default QLocale, which tests with grouped numbers or other digits set
 * for themselves. They save it first and put it back last, and use EXPECT throughout, so a failed
 * check still reaches the restoring line.
 */
#include "app/Window/WindowTexts.h"

#include "QtPrinting.h"
#include "app/Core/ListCutText.h"
#include "app/Window/ProgressRows.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vexa::app;

TEST(WindowTexts, SubtitleNamesTheProjectAndItsEditedStateOnlyWithAFile) {
    // The edited mark needs both flags: here the last one is true, but the middle one is false, so
    // no mark appears.
    EXPECT_EQ(windowSubtitle(std::nullopt, false, true), "Untitled Project");
    EXPECT_EQ(windowSubtitle(QStringLiteral("Trip"), true, false), "Trip");
    EXPECT_EQ(windowSubtitle(QStringLiteral("Trip"), true, true), "Trip — Edited");
}

TEST(WindowTexts, ModeSegmentsCountClipsAndPosts) {
    // A segment shows only its own count and drops the parentheses at zero: three clips leave
    // Publish bare, and Edit shows no number even with 3 and 2.
    EXPECT_EQ(modeSegmentTitle(WorkspaceMode::timeline, 0, 0), "Timeline");
    EXPECT_EQ(modeSegmentTitle(WorkspaceMode::timeline, 3, 0), "Timeline (3)");
    EXPECT_EQ(modeSegmentTitle(WorkspaceMode::publish, 3, 0), "Publish");
    EXPECT_EQ(modeSegmentTitle(WorkspaceMode::publish, 0, 2), "Publish (2)");
    EXPECT_EQ(modeSegmentTitle(WorkspaceMode::edit, 3, 2), "Edit");
    // A default-constructed QLocale copies the current default, so it has to be taken before
    // setDefault changes it.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(modeSegmentTitle(WorkspaceMode::timeline, 2000, 0), "Timeline (2.000)");
    EXPECT_EQ(modeSegmentTitle(WorkspaceMode::publish, 0, 2000), "Publish (2.000)");
    // Without this, later tests in the same process would format their numbers the German way.
    QLocale::setDefault(before);
}

TEST(WindowTexts, OpenQuestionsAndFailures) {
    // The question drops folder and extension, so “/p/Trip.json” becomes “Trip”; the failure
    // message below keeps the extension, as in notes.txt.
    EXPECT_EQ(openPromptTitle("/p/Trip.json"), "Open “Trip”?");
    EXPECT_EQ(unsavedChangesMessage(std::nullopt), "“Untitled Project” has changes that aren't saved.");
    EXPECT_EQ(unsavedChangesMessage(QStringLiteral("Alps")), "“Alps” has changes that aren't saved.");
    EXPECT_EQ(openFailureMessage("/p/notes.txt", "bad"), "notes.txt isn't a Vexa Editor project: bad");
}

TEST(WindowTexts, HeadingsSayWhatHappened) {
    EXPECT_EQ(errorHeadingText(ErrorHeading::read), "Couldn't read");
    EXPECT_EQ(errorHeadingText(ErrorHeading::shortened), "Shown shortened");
    EXPECT_EQ(errorHeadingText(ErrorHeading::import), "Couldn't import");
    EXPECT_EQ(errorHeadingText(ErrorHeading::importedInPart), "Not everything was imported");
}

TEST(WindowTexts, PercentsRoundHalvesUpAndShowNothingForNonFiniteFractions) {
    struct Case {
        double fraction;
        std::optional<long long> percent;
    };
    // 0.005 and 0.425 land on the halves 0.5 and 42.5, which go up to 1 and 43; rounding halves to
    // even would give 0 and 42. 0.4249 is 42.49 and stays 42.
    const Case cases[] = {{0.0, 0},
                          {0.004, 0},
                          {0.005, 1},
                          {0.425, 43},
                          {0.4249, 42},
                          {1.0, 100},
                          {std::nan(""), std::nullopt},
                          {std::numeric_limits<double>::infinity(), std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(wholePercent(c.fraction), c.percent) << c.fraction;
    // With no percent to show, this line keeps the space after the ellipsis, while the Photos line
    // ends at the ellipsis for both a missing and a NaN fraction.
    EXPECT_EQ(copyPercentLine(std::nan("")), "Copying into the project… ");
    EXPECT_EQ(photosCopyLine(std::nullopt), "Copying from Photos…");
    EXPECT_EQ(photosCopyLine(0.5), "Copying from Photos… 50%");
    EXPECT_EQ(photosCopyLine(std::nan("")), "Copying from Photos…");
}

TEST(WindowTexts, CopyCountsAndPercentsAreWrittenInTheRidersLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(copyFileLine({QStringLiteral("GX.MP4"), 1200, 2000}), "GX.MP4 (1.200 of 2.000)");
    // This locale has its own digits, so 50 becomes ٥٠, while the percent sign stays the ASCII
    // one.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(copyPercentLine(0.5), QString::fromUtf8("Copying into the project… ٥٠%"));
    EXPECT_EQ(photosCopyLine(0.5), QString::fromUtf8("Copying from Photos… ٥٠%"));
    QLocale::setDefault(before);
}

TEST(WindowTexts, CopyLineNamesIndexAndCountOnlyForSeveralFiles) {
    EXPECT_EQ(copyFileLine({QStringLiteral("GX010001.MP4"), 1, 1}), "GX010001.MP4");
    EXPECT_EQ(copyFileLine({QStringLiteral("GX020001.MP4"), 2, 3}), "GX020001.MP4 (2 of 3)");
    // A name may itself hold %1 or %2. Filling “%1 (%2 of %3)” by chained arg() calls would then
    // replace the markers inside the name too, giving “a3b2.MP4 (3 of %3)”.
    EXPECT_EQ(copyFileLine({QStringLiteral("a%2b%1.MP4"), 2, 3}), "a%2b%1.MP4 (2 of 3)");
}

TEST(WindowTexts, AListCutNamesTheClipsLeftOutOnlyWhenThereAreSome) {
    const vexa::ListCuts rides{{{"rides", 200}}};
    const struct {
        std::size_t clips;
        bool comparison;
        // The middle of the sentence, with its leading comma; empty when nothing was left out. The
        // verb follows the whole subject: one clip “is”, one clip and the comparison “are”.
        QString said;
    } cases[] = {
        {0, false, QStringLiteral("")},
        {1, false, QStringLiteral(", 1 timeline clip of the others is left out")},
        {2, false, QStringLiteral(", 2 timeline clips of the others are left out")},
        {0, true, QStringLiteral(", the comparison of the others is left out")},
        {1, true, QStringLiteral(", 1 timeline clip and the comparison of the others are left out")}};
    for (const auto& c : cases)
        EXPECT_EQ(listCutOpenMessage("/p/Trip.json", rides, QStringLiteral("/p/Trip.json.whole"), c.clips,
                                     c.comparison),
                  QStringLiteral("Trip.json held more than 200 entries in “rides”; the first 200 are shown") +
                      c.said + QStringLiteral(", and the whole file was kept as Trip.json.whole."))
            << c.clips << c.comparison;
}

TEST(WindowTexts, EachListCutIsNamedAndPastAFewCounted) {
    // The US locale fixes the comma in 10,000 and 2,000, whatever the machine's own setting.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // `named` cuts are spelled out with their limits; `others` and `otherObjects` are only
    // counted.
    const auto lists = [](std::initializer_list<vexa::ListCut> named, std::size_t others,
                          std::size_t otherObjects = 0) {
        return vexa::ListCuts{named, others, otherObjects};
    };
    const vexa::ListCut gears{"bikes[0].gears", 100};
    // The ending depends on the limits. One named cut gives its number, and three cuts that share
    // 100 give “the first 100 of each”. Differing limits such as 200 and 10,000, or cuts that are
    // merely counted, give “as many as it may hold”. The flag on chapterTitles turns “entries in”
    // into “members of”.
    const struct {
        vexa::ListCuts cuts;
        QString said;
    } cases[] = {
        {lists({{"rides", 200}, {"photos", 10'000}}, 0),
         QStringLiteral("held more than 200 entries in “rides” and more than 10,000 entries in “photos”; the "
                        "first of each, as many as it may hold, are shown")},
        {lists({gears, {"bikes[1].gears", 100}, {"bikes[2].gears", 100}}, 0),
         QStringLiteral("held more than 100 entries in “bikes[0].gears”, more than 100 entries in "
                        "“bikes[1].gears” and more than 100 entries in “bikes[2].gears”; the first 100 of "
                        "each are shown")},
        {lists({gears}, 1),
         QStringLiteral("held more than 100 entries in “bikes[0].gears” and too many entries "
                        "in 1 other list; the first of each, as many as it may hold, are "
                        "shown")},
        {lists({gears}, 2'000),
         QStringLiteral("held more than 100 entries in “bikes[0].gears” and too many "
                        "entries in 2,000 other lists; the first of each, as many as it "
                        "may hold, are shown")},
        {lists({{"chapterTitles", 2'000, true}}, 0),
         QStringLiteral("held more than 2,000 members of “chapterTitles”; the first 2,000 are shown")},
        {lists({gears}, 1, 2),
         QStringLiteral(
             "held more than 100 entries in “bikes[0].gears”, too many entries in 1 other list and "
             "too many members of 2 other objects; the first of each, as many as it may hold, are "
             "shown")},
        {lists({}, 0, 1),
         QStringLiteral("held too many members of 1 object; the first of each, as many as it may hold, are "
                        "shown")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vexa::app::listCutText(c.cuts), c.said);
    QLocale::setDefault(before);
}
