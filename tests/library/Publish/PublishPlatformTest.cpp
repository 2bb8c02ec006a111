/*
 * Pins the fixed details that info returns for each publishing platform: limits, flags, setting
 * rows, presets and default templates. It also checks that a platform's raw value leads back to
 * the same platform. The loops run over allPublishPlatforms, so a platform added there has to
 * satisfy the same rules.
 */
#include "Publish/PublishPlatform.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(PublishPlatform, RawValuesAreExactCaseNames) {
    for (PublishPlatform platform : allPublishPlatforms)
        EXPECT_EQ(publishPlatform(rawValue(platform)), platform);
    // Matching is exact: a name with capitals is refused, as is an empty text, instead of falling
    // back to some platform.
    EXPECT_FALSE(publishPlatform("YouTube"));
    EXPECT_FALSE(publishPlatform("Strava"));
    EXPECT_FALSE(publishPlatform(""));
}

TEST(PublishPlatform, LimitsAndFlagsDifferByPlatform) {
    EXPECT_EQ(info(PublishPlatform::facebook).textLimit, 63206);
    EXPECT_EQ(info(PublishPlatform::instagram).hashtagLimit, 5);
    // No limit is an absent value and not a zero, so callers must test for it before comparing.
    EXPECT_FALSE(info(PublishPlatform::facebook).hashtagLimit);
    EXPECT_FALSE(info(PublishPlatform::strava).hashtagLimit);
    EXPECT_TRUE(info(PublishPlatform::strava).presetIDs.empty());
    EXPECT_EQ(info(PublishPlatform::instagram).presetIDs,
              (std::vector<std::string>{"instagram-reel", "instagram-feed", "instagram-square"}));
    // Instagram has a title name although hasTitle is false for it below; the flag, not the name,
    // tells whether a title is used.
    EXPECT_EQ(info(PublishPlatform::instagram).titleName, "Title");
    for (PublishPlatform platform : allPublishPlatforms) {
        const auto& details = info(platform);
        EXPECT_EQ(details.linksClickable, platform != PublishPlatform::instagram);
        const bool youtube =
            platform == PublishPlatform::youtube || platform == PublishPlatform::youtubeShorts;
        EXPECT_EQ(details.hasTags, youtube);
        EXPECT_EQ(details.forbiddenCharacters.empty(), !youtube);
        EXPECT_EQ(details.hasTitle, youtube || platform == PublishPlatform::strava);
        EXPECT_TRUE(details.uploadURL.starts_with("https://"));
    }
    EXPECT_TRUE(info(PublishPlatform::strava).uploadURL.ends_with("/athlete/training"));
}

TEST(PublishPlatform, ShortsShareFiveOfYouTubesSettingRows) {
    const auto& youtube = info(PublishPlatform::youtube).settings;
    const auto& shorts = info(PublishPlatform::youtubeShorts).settings;
    ASSERT_EQ(youtube.size(), 9u);
    ASSERT_EQ(shorts.size(), 5u);
    // Shorts take rows 0, 1, 4, 5 and 7 of YouTube's nine, in that order. Whole rows are compared,
    // so changing a shared row for one platform alone breaks this.
    EXPECT_EQ(shorts[0], youtube[0]);
    EXPECT_EQ(shorts[1], youtube[1]);
    EXPECT_EQ(shorts[2], youtube[4]);
    EXPECT_EQ(shorts[3], youtube[5]);
    EXPECT_EQ(shorts[4], youtube[7]);
    // A row's field is a key such as "date" or "placeName", the same names that values uses for
    // its texts.
    EXPECT_EQ(youtube[6].field, "date");
    EXPECT_EQ(youtube[1].help, "When it's Scheduled");
    const auto& instagram = info(PublishPlatform::instagram).settings;
    EXPECT_EQ(instagram[0].title, "Location tag");
    EXPECT_EQ(instagram[0].field, "placeName");
    EXPECT_EQ(info(PublishPlatform::strava).settings[1].options,
              (std::vector<std::string>{"Everyone", "Followers", "Only you"}));
}

TEST(PublishPlatform, TemplatesAreJoinedLinesWithMiddleDots) {
    // The names in braces are field keys too, so renaming a field means changing these templates
    // with it.
    EXPECT_EQ(info(PublishPlatform::youtubeShorts).defaultTextTemplate,
              "{place} \u00B7 {date}\n{distance} \u00B7 top speed {topSpeed}\n\n{hashtags}");
    EXPECT_EQ(info(PublishPlatform::strava).defaultTextTemplate,
              "Top speed {topSpeed} \u00B7 {elevationGain} up \u00B7 {descent} down\n\n{links}");
    const std::string& youtube = info(PublishPlatform::youtube).defaultTextTemplate;
    // Eleven line breaks make twelve lines, blank ones included; the last has no break after it.
    EXPECT_EQ(std::count(youtube.begin(), youtube.end(), '\n'), 11);
    EXPECT_TRUE(youtube.starts_with("{place} \u00B7 {date} \u00B7 {time}\n"));
    EXPECT_TRUE(youtube.ends_with("\n\n{links}\n\n{hashtags}"));
    EXPECT_EQ(info(PublishPlatform::youtube).defaultTitleTemplate,
              "{placeName} \u00B7 {sport} ride \u00B7 {date}");
    EXPECT_EQ(info(PublishPlatform::facebook).defaultTitleTemplate, "");
    EXPECT_EQ(info(PublishPlatform::youtubeShorts).defaultHashtags, std::vector<std::string>{"#shorts"});
}

} // namespace
} // namespace vexa
