/*
 * Checks how a command line is read, with no window, model or process behind it. Each test builds
 * argument lists, passes them through one helper that puts a program path in front, and compares
 * what a single reader returns. Text that can't be read is expected as nullopt, so that a caller
 * can tell it from an empty value; the snapshot delay instead falls back to a default. The tables
 * print their arguments on a mismatch, since the rows share one check.
 */
#include "app/Window/LaunchOptions.h"

#include <gtest/gtest.h>

using vexa::app::LaunchOptions;

namespace {

// The path takes the place of argv[0], so even the row with no arguments hands over a list of one.
LaunchOptions options(QStringList arguments) {
    arguments.prepend(QStringLiteral("/usr/bin/vexa-editor"));
    return LaunchOptions(arguments);
}

} // namespace

TEST(LaunchOptions, ValueTakesTheEqualsFormFirstThenTheNextArgument) {
    struct Case {
        QStringList arguments;
        std::optional<QString> open;
    };
    // In the first row the equals form wins although it stands second. Only the first equals sign
    // splits, so "--open=a=b" gives "a=b", and "--open=" gives an empty string rather than
    // nullopt. A next argument with a leading dash is not taken as the value; "--open=-x" is the
    // way to pass one.
    const std::vector<Case> cases = {
        {{"--open", "/p/b.json", "--open=/p/a.json"}, "/p/a.json"},
        {{"--open=/p/a.json", "--open=/p/c.json"}, "/p/a.json"},
        {{"--open", "/p/b.json", "--open", "/p/c.json"}, "/p/b.json"},
        {{"--open", "/p/b.json"}, "/p/b.json"},
        {{"--open=a=b"}, "a=b"},
        {{"--open="}, ""},
        {{"--open=-x"}, "-x"},
        {{"--open", "-x"}, std::nullopt},
        {{"--open"}, std::nullopt},
        {{"--opened", "x"}, std::nullopt},
        {{"x", "--open"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(options(c.arguments).value("--open"), c.open) << c.arguments.join(' ').toStdString();
}

TEST(LaunchOptions, FlagsCountOnlyWhenAnArgumentEqualsTheName) {
    EXPECT_TRUE(options({"--quit"}).flag("--quit"));
    EXPECT_FALSE(options({"--quit=yes"}).flag("--quit"));
    EXPECT_FALSE(options({"--quitting"}).flag("--quit"));
    EXPECT_TRUE(options({"--analyze-engineX"}).hasPrefix("--analyze-engine"));
    EXPECT_FALSE(options({"--analyze"}).hasPrefix("--analyze-engine"));
}

TEST(LaunchOptions, ImportTakesTheListThenThePlainArgumentsAfterIt) {
    struct Case {
        QStringList arguments;
        std::optional<QStringList> paths;
    };
    // The list is split at commas, then plain arguments join it until one starts with dashes: a,
    // b, c and d, but not "p.json". The equals form takes none after it. Empty pieces drop out, so
    // "," gives an empty list, not nullopt, while the space in " b.mp4" stays.
    const std::vector<Case> cases = {
        {{"--import", "a.mp4,b.mp4", "c.mp4", "d.mp4", "--open", "p.json"},
         QStringList{"a.mp4", "b.mp4", "c.mp4", "d.mp4"}},
        {{"--import", "--import-later", "a.mp4"}, std::nullopt},
        {{"--import", "a.mp4", "--import-later"}, QStringList{"a.mp4"}},
        {{"--import=a.mp4", "b.mp4"}, QStringList{"a.mp4"}},
        {{"--import", "a.mp4,,b.mp4"}, QStringList{"a.mp4", "b.mp4"}},
        {{"--import", ","}, QStringList{}},
        {{"--import", "a.mp4, b.mp4"}, QStringList{"a.mp4", " b.mp4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(options(c.arguments).importPaths(), c.paths) << c.arguments.join(' ').toStdString();
}

TEST(LaunchOptions, NumbersAreFiniteDecimalsOfTheWholeText) {
    struct Case {
        QStringList arguments;
        std::optional<double> ftp;
    };
    // A negative number needs the equals form, as "-12.5" on its own looks like an option. "1e999"
    // is beyond a double's range and counts as not finite.
    const std::vector<Case> cases = {
        {{"--ftp", "250"}, 250.0},         {{"--ftp", "2.5e2"}, 250.0},
        {{"--ftp=-12.5"}, -12.5},          {{"--ftp", "-12.5"}, std::nullopt},
        {{"--ftp", " 250"}, std::nullopt}, {{"--ftp", "250w"}, std::nullopt},
        {{"--ftp", "nan"}, std::nullopt},  {{"--ftp", "inf"}, std::nullopt},
        {{"--ftp", "0x10"}, std::nullopt}, {{"--ftp", "1e999"}, std::nullopt},
        {{"--ftp", "2,5"}, std::nullopt},  {{"--ftp", "watts"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(options(c.arguments).number("--ftp"), c.ftp) << c.arguments.join(' ').toStdString();
}

TEST(LaunchOptions, SnapshotDelayIsSixSecondsUnlessANumberNeverNegative) {
    EXPECT_EQ(options({}).snapshotDelay(), 6.0);
    EXPECT_EQ(options({"--snapshot-delay", "0"}).snapshotDelay(), 0.0);
    EXPECT_EQ(options({"--snapshot-delay", "1.5"}).snapshotDelay(), 1.5);
    // A readable negative is raised to 0, while "inf" and "soon" are not numbers here and give 6.
    EXPECT_EQ(options({"--snapshot-delay=-3"}).snapshotDelay(), 0.0);
    EXPECT_EQ(options({"--snapshot-delay", "inf"}).snapshotDelay(), 6.0);
    EXPECT_EQ(options({"--snapshot-delay", "soon"}).snapshotDelay(), 6.0);
}

TEST(LaunchOptions, WindowSizeReadsWidthByHeight) {
    EXPECT_EQ(options({"--window-size", "1920x1080"}).windowSize(), QSize(1920, 1080));
    EXPECT_EQ(options({"--window-size", "1920"}).windowSize(), std::nullopt);
    // A side of 0 or one as large as 99999 refuses the whole size; neither is clamped.
    EXPECT_EQ(options({"--window-size", "0x10"}).windowSize(), std::nullopt);
    EXPECT_EQ(options({"--window-size", "99999x10"}).windowSize(), std::nullopt);
}
