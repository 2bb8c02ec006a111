/*
 * Checks the wording and the file names of an export without a dialog or an encoder. Tables pair
 * an input with the exact text expected, for the format, length, warning and progress lines and
 * for the stem made from a movie's name. The last test then follows a stem to a free path, a
 * working file and a claimed name in a folder on disk. Sizes are written in the default locale,
 * which is shared by the whole process, so the test that changes it puts it back.
 */
#include "app/Inspect/ExportText.h"

#include "app/Core/ExportFileName.h"
#include "platform/format/Leftovers.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QLocale>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

using namespace vexa;
using namespace vexa::app;

namespace {

// The id must be a known one, as the result of named() is dereferenced without a check.
ExportPreset preset(const char* id) {
    return *ExportPreset::named(id);
}

// Replaces what an existing file held; the folder must already exist. Different contents let a
// test tell later which file is which.
void touch(const std::filesystem::path& file, const char* content = "movie") {
    std::ofstream(file) << content;
}

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(ExportText, FormatLengthAndWarningLinesFollowThePreset) {
    struct Case {
        const char* preset;
        double seconds;
        const char* format;
        const char* length;
        const char* warning; // "" for none
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The size is the seconds times the video and audio rates together, divided by 8: 60 s × 16.32
    // Mbps / 8 = 122.4, shown as 122 MB. For 200 s at 12.256 Mbps it is 306.4, shown as 306 MB.
    const Case cases[] = {
        {"youtube-1080p", 60, "1920×1080 · up to 60 fps · H264 16 Mbps · AAC 320 kbps",
         "Length 1:00.0 · about 122 MB", ""},
        {"youtube-1080p", 100000, "1920×1080 · up to 60 fps · H264 16 Mbps · AAC 320 kbps",
         "Length 27:46:40.0 · about 204,000 MB", ""},
        {"youtube-4k", 0, "3840×2160 · up to 60 fps · HEVC 45 Mbps · AAC 320 kbps",
         "Length 0:00.0 · about 0 MB", ""},
        {"youtube-shorts", 200, "1080×1920 · up to 60 fps · H264 12 Mbps · AAC 256 kbps",
         "Length 3:20.0 · about 306 MB",
         "YouTube Shorts 9:16 allows up to 3:00. Shorten the clip or pick another format."},
        {"youtube-shorts", 180, "1080×1920 · up to 60 fps · H264 12 Mbps · AAC 256 kbps",
         "Length 3:00.0 · about 276 MB", ""},
        {"youtube-shorts", 180.1, "1080×1920 · up to 60 fps · H264 12 Mbps · AAC 256 kbps",
         "Length 3:00.1 · about 276 MB",
         "YouTube Shorts 9:16 allows up to 3:00. Shorten the clip or pick another format."},
        {"facebook-reel", 91, "1080×1920 · up to 30 fps · H264 10 Mbps · AAC 256 kbps",
         "Length 1:31.0 · about 117 MB",
         "Facebook Reel 9:16 allows up to 1:30. Shorten the clip or pick another format."},
        // Lengths that are not numbers read as nothing rather than reaching an integer.
        {"instagram-feed", std::nan(""), "1080×1350 · up to 30 fps · H264 10 Mbps · AAC 256 kbps",
         "Length 0:00.0 · about 0 MB", ""},
        {"instagram-square", -inf, "1080×1080 · up to 30 fps · H264 10 Mbps · AAC 256 kbps",
         "Length 0:00.0 · about 0 MB", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(c.seconds));
        const ExportPreset p = preset(c.preset);
        EXPECT_EQ(ExportText::formatLine(p).toStdString(), c.format);
        EXPECT_EQ(ExportText::lengthLine(p, c.seconds).toStdString(), c.length);
        // The limit itself is still allowed: 180 seconds of YouTube Shorts gives no warning, 180.1
        // does. No warning reads as an empty text here.
        EXPECT_EQ(ExportText::lengthWarning(p, c.seconds).value_or(QString()).toStdString(), c.warning);
    }
    // Infinity times zero is NaN. The optional itself is looked at this time, because value_or()
    // above cannot tell a missing warning from an empty one.
    EXPECT_FALSE(ExportText::lengthWarning(preset("youtube-shorts"), inf * 0).has_value());
}

TEST(ExportText, SizeIsWrittenInTheRidersLocale) {
    // Keeps the current default so that the tests after this one in the same process get it back.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 2000 s × 16.32 Mbps / 8 is 4080 MB, which German groups as 4.080. The time keeps its point
    // for the tenths, so only the size follows the locale.
    EXPECT_EQ(ExportText::lengthLine(preset("youtube-1080p"), 2000),
              QStringLiteral("Length 33:20.0 · about 4.080 MB"));
    QLocale::setDefault(before);
}

TEST(ExportText, CardsReadFourKOnlyForTheWidestPreset) {
    // The portrait and square presets read "1080p" too, though 1080 is their width, so the text
    // does not simply give the height.
    for (const ExportPreset& p : ExportPreset::all())
        EXPECT_EQ(ExportText::resolutionText(p).toStdString(), p.id == "youtube-4k" ? "4K" : "1080p") << p.id;
    EXPECT_EQ(ExportText::presetOrDefault(QStringLiteral("no-such-preset")).id, "youtube-1080p");
    EXPECT_EQ(ExportText::presetOrDefault(QStringLiteral("instagram-feed")).id, "instagram-feed");
    EXPECT_EQ(ExportText::presetSummary(preset("youtube-1080p")).toStdString(),
              "1920×1080 · up to 60 fps. Fast export, universally compatible.");
}

TEST(ExportText, ProgressShowsTimeLeftOnlyPastTwoPercentAndAFullBarIsFinishing) {
    struct Case {
        double fraction;
        std::optional<double> elapsed;
        const char* text;
    };
    // The time left is elapsed × (1 − fraction) / fraction: 65 s at half leaves 65 s, or 1:05, and
    // 10 s at 5% leaves 190 s, or 3:10. Percentages are cut, so 0.999 reads 99%, and exactly 2%
    // still shows no time. A fraction that is not finite reads 0%, and an infinite elapsed time
    // only drops the estimate.
    const Case cases[] = {
        {0.5, 65.0, "50% · about 1:05 left"},
        {0.05, 10.0, "5% · about 3:10 left"},
        {0.02, 10.0, "2%"},
        {0.999, 100.0, "99% · about 0:00 left"},
        {1.0, 100.0, "100% · finishing…"},
        {0.5, std::nullopt, "50%"},
        {std::nan(""), 10.0, "0%"},
        {std::numeric_limits<double>::infinity(), 10.0, "0%"},
        {0.5, std::numeric_limits<double>::infinity(), "50%"},
        {1e-300, 10.0, "0%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportText::progressText(c.fraction, c.elapsed).toStdString(), c.text) << c.fraction;
}

TEST(ExportFileName, NamesFollowTheFileNameRule) {
    struct Case {
        const char* base;
        const char* preset;
        const char* stem;
    };
    // Slashes and colons become dashes, control characters go, and blanks at the ends are trimmed.
    // A name that starts with a dot is given up whole, so "../../etc/passwd" ends as "Untitled",
    // while "Ride ../x" keeps its inner dots and becomes "Ride ..-x".
    const Case cases[] = {
        {"Ride 3/4: Col", "facebook-reel", "Ride 3-4- Col – Facebook Reel 9x16"},
        {"Morning loop", "youtube-shorts", "Morning loop – YouTube Shorts 9x16"},
        {"  Col du Galibier \t", "youtube-1080p", "Col du Galibier – YouTube 1080p 16x9"},
        {"", "instagram-square", "Untitled – Instagram Square 1x1"},
        {"   ", "instagram-square", "Untitled – Instagram Square 1x1"},
        {".hidden", "instagram-feed", "Untitled – Instagram Feed 4x5"},
        {"a\nb\tc\x01", "youtube-4k", "abc – YouTube 4K 16x9"},
        {"../../etc/passwd", "youtube-4k", "Untitled – YouTube 4K 16x9"},
        {"Ride ../x", "youtube-4k", "Ride ..-x – YouTube 4K 16x9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportFileName::stem(QString::fromUtf8(c.base), preset(c.preset)).toStdString(), c.stem)
            << c.base;

    // A NUL inside the text is dropped, not a place where the name ends.
    EXPECT_EQ(ExportFileName::safeName(QString::fromUtf8("Col\0de", 6)).toStdString(), "Colde");
    // A name beyond what a file system takes is cut on a character boundary.
    const QString cut = ExportFileName::safeName(QString(400, QChar(u'é')));
    // Each é takes two bytes in UTF-8, so the 400 characters are 800 bytes. The limit counts
    // bytes, and a cut between the two bytes of one é would make the text invalid.
    EXPECT_LE(cut.toUtf8().size(), 120);
    EXPECT_TRUE(cut.toUtf8().isValidUtf8());
}

TEST(ExportFileName, FreeNamesCountUpAndClaimingNeverReplaces) {
    vexa::test::TemporaryFolder folder;
    const QString stem = QStringLiteral("X – Facebook Reel 9x16");
    EXPECT_EQ(ExportFileName::freePath(folder.path(), stem).filename(), "X – Facebook Reel 9x16.mp4");
    touch(folder / "X – Facebook Reel 9x16.mp4", "first");
    touch(folder / "X – Facebook Reel 9x16 2.mp4", "second");
    // The plain name and number 2 are taken, so the next free one is 3.
    EXPECT_EQ(ExportFileName::freePath(folder.path(), stem).filename(), "X – Facebook Reel 9x16 3.mp4");

    const auto working = ExportFileName::workingPath(folder.path(), stem);
    // The working name must be one that isLeftoverName() knows, so that a file left behind by a
    // broken export can be told from a finished movie.
    EXPECT_TRUE(format::isLeftoverName(working.filename().string())) << working;
    touch(working, "third");
    // Claiming moves the working file to the first free name. The three contents show below that
    // neither earlier movie was touched.
    const auto claimed = ExportFileName::claim(working, folder.path(), stem);
    EXPECT_EQ(claimed.filename(), "X – Facebook Reel 9x16 3.mp4");
    EXPECT_FALSE(std::filesystem::exists(working));
    EXPECT_EQ(contentOf(folder / "X – Facebook Reel 9x16.mp4"), "first");
    EXPECT_EQ(contentOf(folder / "X – Facebook Reel 9x16 2.mp4"), "second");
    EXPECT_EQ(contentOf(claimed), "third");
    // With no working file to move, claiming throws and does not return a path to nothing.
    EXPECT_THROW(ExportFileName::claim(folder / "missing.mp4", folder.path(), stem),
                 std::filesystem::filesystem_error);
}
