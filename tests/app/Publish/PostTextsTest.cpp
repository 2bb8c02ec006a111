/*
 * Checks the small functions that word and validate what the publishing screens show: field
 * insertion, counts and limits, hashtag and tag notes, folding, length warnings, web addresses and
 * saved library entries. They take plain values and return a result, so the tests need no panel or
 * workspace. The shared state to watch is Qt's default locale, which sets the digit grouping and
 * lasts for the whole process. Limits are tested at their exact value and just past it, since
 * reaching a limit is allowed.
 */
#include "app/Publish/PostTexts.h"

#include "app/Files/Desktop.h"
#include "app/Publish/HashtagsSection.h"
#include "app/Publish/LinksSection.h"
#include "app/support/QtPrinting.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// Sets the locale before each test that expects comma grouping, whatever an earlier test left
// behind.
struct English : testing::Test {
    void SetUp() override { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
};

// A range runs from start to end, not start and length: {5, 9} covers "home" in "Ride home", and
// {4, 4} is a bare cursor. A space is added just when appending to text that doesn't already end
// in white space, so inserting at a cursor gives "Ride{date} home".
TEST(InsertField, GoesAtTheCursorOrInPlaceOfTheRunElseAtTheEnd) {
    struct Case {
        QString text;
        std::optional<TextRange> range;
        QString result;
    };
    const Case cases[] = {
        {QStringLiteral("Ride"), std::nullopt, QStringLiteral("Ride {date}")},
        {QString(), std::nullopt, QStringLiteral("{date}")},
        {QStringLiteral("Ride "), std::nullopt, QStringLiteral("Ride {date}")},
        {QStringLiteral("Ride\n"), std::nullopt, QStringLiteral("Ride\n{date}")},
        {QStringLiteral("Ride home"), TextRange{4, 4}, QStringLiteral("Ride{date} home")},
        {QStringLiteral("Ride home"), TextRange{5, 9}, QStringLiteral("Ride {date}")},
        // A range past the end (the text was shortened since) appends.
        {QStringLiteral("Ride"), TextRange{6, 9}, QStringLiteral("Ride {date}")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(insertField(c.text, PublishField::date, c.range), c.result) << c.text.toStdString();
}

// {speed} appears twice but is named once, at its first place. With no unknown field the warning
// is empty.
TEST(UnknownFields, NamesEachUnknownOnceInOrder) {
    EXPECT_EQ(unknownFieldsWarning("{placeName} {speed} {bike} {speed}"),
              QStringLiteral("Not a field: {speed}, {bike}"));
    EXPECT_EQ(unknownFieldsWarning("{placeName} {speed} {speed}"), QStringLiteral("Not a field: {speed}"));
    EXPECT_EQ(unknownFieldsWarning("{placeName} · {date}"), QString());
}

TEST_F(English, CountsReadAgainstTheLimitWithGrouping) {
    EXPECT_EQ(characterCount(63206, 63206), QStringLiteral("63,206 / 63,206"));
    EXPECT_FALSE(overLimit(63206, 63206));
    EXPECT_TRUE(overLimit(63207, 63206));
    EXPECT_EQ(characterCount(0, 5000), QStringLiteral("0 / 5,000"));
    EXPECT_EQ(characterCount(1, std::nullopt), QStringLiteral("1 character"));
    EXPECT_EQ(characterCount(2000, std::nullopt), QStringLiteral("2,000 characters"));
    // Without a limit no count is over, however large.
    EXPECT_FALSE(overLimit(1'000'000, std::nullopt));
}

// The digits follow the German locale while the words stay English.
TEST(Counts, AreWrittenOneWayInTheRidersLocale) {
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(characterCount(6184, 5000), QStringLiteral("6.184 / 5.000"));
    EXPECT_EQ(characterCount(6184, std::nullopt), QStringLiteral("6.184 characters"));
    EXPECT_EQ(hashtagNote(PublishPlatform::facebook, 1000), QStringLiteral("1.000 hashtags"));
    EXPECT_EQ(tagsLengthText(PublishPost::tagsFrom(std::string(1200, 'x'))),
              QStringLiteral("1.200 / 500 characters"));
    // The default locale is process-wide and this test has no fixture to reset it, so it is put
    // back by hand for the tests that follow.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

TEST(Forbidden, OnlyTheListedCharactersWarn) {
    EXPECT_TRUE(hasForbidden("a > b", {'<', '>'}));
    EXPECT_FALSE(hasForbidden("a > b", {}));
    EXPECT_FALSE(hasForbidden("plain", {'<', '>'}));
}

TEST(HashtagNote, ReadsByPlatformAndCount) {
    struct Case {
        PublishPlatform platform;
        size_t count;
        // The notes hold characters outside ASCII, so they are read as UTF-8 when compared.
        const char* note;
        bool over;
    };
    const Case cases[] = {
        {PublishPlatform::youtube, 0, "0 hashtags · the first 3 show above the title", false},
        {PublishPlatform::youtube, 1, "1 hashtag · the first 3 show above the title", false},
        {PublishPlatform::youtubeShorts, 60, "60 hashtags · the first 3 show above the title", false},
        {PublishPlatform::youtube, 61, "61 hashtags — YouTube ignores all of them past 60", true},
        {PublishPlatform::instagram, 5, "5 hashtags of 5 Instagram allows", false},
        {PublishPlatform::instagram, 6, "6 hashtags — Instagram allows 5", true},
        {PublishPlatform::facebook, 200, "200 hashtags", false},
        {PublishPlatform::strava, 200, "200 hashtags", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hashtagNote(c.platform, c.count), QString::fromUtf8(c.note));
        EXPECT_EQ(tooManyHashtags(c.platform, c.count), c.over) << c.note;
    }
}

TEST(TagsLength, CountsSpacesTwiceAndCommas) {
    // "dirt bike" has 9 characters but costs 11, because a tag with a space takes two more. One
    // for the comma and 6 for "enduro" make 18.
    EXPECT_EQ(tagsLengthText(PublishPost::tagsFrom("dirt bike, enduro")),
              QStringLiteral("18 / 500 characters"));
    // Blank pieces between commas are dropped and cost nothing, not even their commas.
    EXPECT_EQ(tagsLengthText(PublishPost::tagsFrom(", ,a")), QStringLiteral("1 / 500 characters"));
    // A repeated tag is kept: 1 + 1 for the comma + 1 = 3.
    EXPECT_EQ(tagsLengthText(PublishPost::tagsFrom("a, a")), QStringLiteral("3 / 500 characters"));
}

// The cut falls after the given number of visible letters, and cut is set just when something was
// left out. In "ab  \ncd" the first 4 are "ab" and two spaces, which trim to "ab".
TEST(Folding, CutsPastTheFoldAndTrimsTheCut) {
    const std::string exact(250, 'x');
    EXPECT_EQ(folded(exact, 250).shown.size(), 250);
    EXPECT_FALSE(folded(exact, 250).cut);
    const FoldedText longer = folded(exact + "y", 250);
    EXPECT_TRUE(longer.cut);
    EXPECT_EQ(longer.shown, QString::fromStdString(exact));
    // A cut ending in white space loses it; an accented letter counts once.
    EXPECT_EQ(folded("ab  \ncd", 4).shown, QStringLiteral("ab"));
    EXPECT_FALSE(folded("e\u0301e\u0301", 2).cut);
    EXPECT_FALSE(folded(std::string(9000, 'x'), std::nullopt).cut);
    // Characters of many bytes each are still counted whole.
    std::string heavy = "e";
    // Each accent is two bytes, so one letter grows to 81 bytes and 41 UTF-16 units. A cut that
    // estimates length from bytes would stop too early.
    for (int i = 0; i < 40; ++i)
        heavy += "\u0301";
    const FoldedText heavyCut = folded(heavy + heavy + heavy, 2);
    EXPECT_TRUE(heavyCut.cut);
    EXPECT_EQ(heavyCut.shown, QString::fromStdString(heavy + heavy));
    EXPECT_FALSE(folded(heavy + heavy, 2).cut);
}

TEST(LengthWarning, OnlyPastThePresetsLongest) {
    EXPECT_EQ(
        lengthWarning(std::string("youtube-shorts"), 205),
        QStringLiteral("YouTube – Shorts 9:16 allows up to 3:00; this video is 3:25. Shorten it or pick "
                       "another format."));
    EXPECT_EQ(lengthWarning(std::string("facebook-reel"), 90), QString());
    // The comparison uses the exact seconds while the message drops the fraction: 90.5 is past 90
    // but still reads 1:30.
    EXPECT_EQ(lengthWarning(std::string("facebook-reel"), 90.5),
              QStringLiteral("Facebook – Reel 9:16 allows up to 1:30; this video is 1:30. Shorten it or pick "
                             "another format."));
    // A preset without a length limit, an unknown preset and no preset each give no warning.
    EXPECT_EQ(lengthWarning(std::string("youtube-1080p"), 99999), QString());
    EXPECT_EQ(lengthWarning(std::string("no-such-preset"), 99999), QString());
    EXPECT_EQ(lengthWarning(std::nullopt, 99999), QString());
}

TEST(Formats, EntryAndPercent) {
    EXPECT_EQ(presetEntry(*ExportPreset::named("youtube-1080p")), QStringLiteral("1080p 16:9 · 1920×1080"));
    // Rounds down, so 99.9% reads 99% and 100% doesn't appear before the work is finished.
    EXPECT_EQ(percentText(0.999), QStringLiteral("99%"));
    EXPECT_EQ(percentText(0.5), QStringLiteral("50%"));
}

TEST(WebPage, OnlyHttpAndHttpsWithAHost) {
    EXPECT_TRUE(isWebPage(QStringLiteral("https://x.test/p")));
    EXPECT_TRUE(isWebPage(QStringLiteral("http://x.test")));
    EXPECT_FALSE(isWebPage(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(isWebPage(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(isWebPage(QStringLiteral("https://")));
    EXPECT_FALSE(isWebPage(QStringLiteral("x.test/p")));
}

TEST(HashtagSets, SavedTrimmedLastAndByExactName) {
    PublishLibrary library;
    library.hashtagSets = {{"Trail", {"#a"}}, {"Road", {"#b"}}};
    // The name is trimmed to "Trail" and matches the first set, which is replaced and moved to the
    // end, leaving Road then Trail.
    const auto saved = withHashtagSet(library, QStringLiteral("  Trail\t"), {"#c"});
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->hashtagSets.size(), 2u);
    EXPECT_EQ(saved->hashtagSets.back(), (PublishLibrary::HashtagSet{"Trail", {"#c"}}));
    // Names match by case, so "trail" is added as a third set. The count starts from two again
    // because the call returns a changed copy and leaves the library alone.
    EXPECT_EQ(withHashtagSet(library, QStringLiteral("trail"), {"#c"})->hashtagSets.size(), 3u);
    // A name that is blank after trimming saves nothing and returns no library.
    EXPECT_FALSE(withHashtagSet(library, QStringLiteral(" \t "), {"#c"}));
}

TEST(SavedLinks, ByExactAddressKeepingTheLibrarysLabel) {
    EXPECT_FALSE(hasLinkToSave({PublishLink("A", "   ")}));
    EXPECT_TRUE(hasLinkToSave({PublishLink("A", "x.test ")}));
    PublishLibrary library;
    library.links = {PublishLink("Mine", "https://x.test")};
    // Four links go in and one is added. The first address is already saved, so its label "Mine"
    // stays; B and C share an address and count once; D is blank. The trailing space in the new
    // address is kept, since addresses are stored as given.
    const PublishLibrary saved =
        withSavedLinks(library, {PublishLink("Other", "https://x.test"), PublishLink("B", "https://y.test "),
                                 PublishLink("C", "https://y.test "), PublishLink("D", " ")});
    ASSERT_EQ(saved.links.size(), 2u);
    EXPECT_EQ(saved.links[0].label, "Mine");
    EXPECT_EQ(saved.links[1].url, "https://y.test ");
}

} // namespace
