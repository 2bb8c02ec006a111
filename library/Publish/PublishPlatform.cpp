/*
 * Keeps a constant table of each platform's limits, wording, settings and default templates, and
 * turns a platform into its raw text and back. The table is built once at program start from the
 * small helpers and shared settings above it. info() picks a row by the enum's numeric value, so
 * the enum, the list of all platforms and the table have to change together. publishPlatform()
 * searches with rawValue(), so the two directions cannot disagree.
 */
#include "Publish/PublishPlatform.h"

namespace vexa {
namespace {

// Joins template lines with line feeds, none after the last.
std::string lines(std::initializer_list<std::string_view> list) {
    std::string text;
    // The line feed goes before each line but the first, so {"a", "", "b"} gives "a\n\nb": an
    // empty entry makes a blank line.
    for (auto line = list.begin(); line != list.end(); ++line) {
        if (line != list.begin()) text += '\n';
        text += *line;
    }
    return text;
}

// Empty options make the setting free text. A field names the template field whose value stands in
// until the user picks; without one, the first option does.
PublishSetting choice(std::string id, std::string title, std::vector<std::string> options,
                      std::optional<std::string> field = std::nullopt,
                      std::optional<std::string> help = std::nullopt) {
    return PublishSetting{std::move(id), std::move(title), std::move(options), std::move(field),
                          std::move(help)};
}

// These shared settings and youtubeText have to stay above the table. Objects in one source file
// are initialised in the order they are defined, and the table copies them while it is being
// built.
const PublishSetting visibility =
    choice("visibility", "Visibility", {"Public", "Unlisted", "Private", "Scheduled"});
const PublishSetting schedule = choice("schedule", "Schedule", {}, std::nullopt, "When it's Scheduled");
const PublishSetting madeForKids = choice("madeForKids", "Made for kids", {"No", "Yes"});
const PublishSetting altered = choice("altered", "Altered or synthetic content", {"No", "Yes"});
// Defaults to the "place" field. Instagram's row builds its own setting with the same id but takes
// "placeName", so a change here does not reach it.
const PublishSetting location = choice("location", "Location", {}, "place");

// The names in braces are template fields, left as they are here; they have to match the names the
// template code fills in.
const std::string youtubeText = lines({
    "{place} · {date} · {time}",
    "{distance} · {movingTime} moving · top speed {topSpeed} · {elevationGain} up · {descent} down",
    "Average power {avgPower} · average heart rate {avgHeartRate}",
    "",
    "{chapters}",
    "",
    "Filmed on {camera}. Overlays made with Vexa Editor.",
    "Music: {music}",
    "",
    "{links}",
    "",
    "{hashtags}",
});

// Rows stand in the order of the enum, because info() uses the enum's value as the index:
// instagram is 2, so its row is third. Swapping two rows would compile and give each platform the
// other's limits. A row left out would leave an empty one at the end, since std::array fills what
// is not listed with default values. A limit of std::nullopt means that none is set.
const std::array<PublishPlatformInfo, 5> platforms = {
    PublishPlatformInfo{
        .title = "YouTube",
        .presetIDs = {"youtube-1080p", "youtube-4k"},
        .hasTitle = true,
        .titleName = "Title",
        .titleLimit = 100,
        .textName = "Description",
        .textLimit = 5000,
        .foldLength = 150,
        .hashtagLimit = 60,
        .hasTags = true,
        .forbiddenCharacters = {'<', '>'},
        .linksClickable = true,
        .uploadURL = "https://www.youtube.com/upload",
        .uploadTitle = "Open YouTube Studio",
        .settingsPlace = "Set in YouTube Studio",
        .settings = {visibility, schedule, choice("playlist", "Playlist", {}),
                     choice("category", "Category",
                            {"Autos & Vehicles", "Sports", "Travel & Events", "People & Blogs"}),
                     madeForKids, altered, choice("recordingDate", "Recording date", {}, "date"), location,
                     choice("comments", "Comments", {"On", "Hold for review", "Off"})},
        .defaultTitleTemplate = "{placeName} · {sport} ride · {date}",
        .defaultTextTemplate = youtubeText,
        .defaultHashtags = {},
    },
    PublishPlatformInfo{
        .title = "YouTube Shorts",
        .presetIDs = {"youtube-shorts"},
        .hasTitle = true,
        .titleName = "Title",
        .titleLimit = 100,
        .textName = "Description",
        .textLimit = 5000,
        .foldLength = 150,
        .hashtagLimit = 60,
        .hasTags = true,
        .forbiddenCharacters = {'<', '>'},
        .linksClickable = true,
        .uploadURL = "https://www.youtube.com/upload",
        .uploadTitle = "Open YouTube Studio",
        .settingsPlace = "Set in YouTube Studio",
        .settings = {visibility, schedule, madeForKids, altered, location},
        .defaultTitleTemplate = "{placeName} · top speed {topSpeed}",
        .defaultTextTemplate =
            lines({"{place} · {date}", "{distance} · top speed {topSpeed}", "", "{hashtags}"}),
        .defaultHashtags = {"#shorts"},
    },
    PublishPlatformInfo{
        .title = "Instagram",
        .presetIDs = {"instagram-reel", "instagram-feed", "instagram-square"},
        .hasTitle = false,
        .titleName = "Title",
        .titleLimit = std::nullopt,
        .textName = "Caption",
        .textLimit = 2200,
        .foldLength = 125,
        .hashtagLimit = 5,
        .hasTags = false,
        .forbiddenCharacters = {},
        .linksClickable = false,
        .uploadURL = "https://www.instagram.com/",
        .uploadTitle = "Open Instagram",
        .settingsPlace = "Set in Instagram",
        .settings = {choice("location", "Location tag", {}, "placeName"),
                     choice("collaborators", "Collaborators", {}),
                     choice("shareToFacebook", "Share to Facebook", {"No", "Yes"})},
        .defaultTitleTemplate = "",
        .defaultTextTemplate = lines(
            {"{placeName} · {date}",
             "{distance} · top speed {topSpeed} · {elevationGain} up · {descent} down", "", "{hashtags}"}),
        .defaultHashtags = {},
    },
    PublishPlatformInfo{
        .title = "Facebook",
        .presetIDs = {"facebook-1080p", "facebook-reel"},
        .hasTitle = false,
        .titleName = "Title",
        .titleLimit = std::nullopt,
        .textName = "Post text",
        .textLimit = 63206,
        .foldLength = 250,
        .hashtagLimit = std::nullopt,
        .hasTags = false,
        .forbiddenCharacters = {},
        .linksClickable = true,
        .uploadURL = "https://www.facebook.com/",
        .uploadTitle = "Open Facebook",
        .settingsPlace = "Set in Facebook",
        .settings = {choice("postTo", "Post to", {"Page", "Profile"}),
                     choice("audience", "Audience", {"Public", "Friends", "Only me"}), location},
        .defaultTitleTemplate = "",
        .defaultTextTemplate = lines(
            {"{place} · {date}",
             "{distance} · {movingTime} moving · top speed {topSpeed} · {elevationGain} up · {descent} down",
             "", "{links}", "", "{hashtags}"}),
        .defaultHashtags = {},
    },
    PublishPlatformInfo{
        .title = "Strava",
        .presetIDs = {},
        .hasTitle = true,
        .titleName = "Activity name",
        .titleLimit = std::nullopt,
        .textName = "Description",
        .textLimit = std::nullopt,
        .foldLength = std::nullopt,
        .hashtagLimit = std::nullopt,
        .hasTags = false,
        .forbiddenCharacters = {},
        .linksClickable = true,
        .uploadURL = "https://www.strava.com/athlete/training",
        .uploadTitle = "Open Strava",
        .settingsPlace = "Set in Strava",
        .settings = {choice("activity", "Activity", {}, std::nullopt,
                            "Its link or name, so you can find it again"),
                     choice("privacy", "Who can see", {"Everyone", "Followers", "Only you"})},
        .defaultTitleTemplate = "{placeName} {sport} ride",
        .defaultTextTemplate =
            lines({"Top speed {topSpeed} · {elevationGain} up · {descent} down", "", "{links}"}),
        .defaultHashtags = {},
    },
};

} // namespace

// A post's file holds these texts and PublishPost::fromJSON looks them up again, so changing one
// stops posts already written with it from matching. They are separate from the titles shown to
// the user, which can change freely.
std::string_view rawValue(PublishPlatform platform) {
    switch (platform) {
    case PublishPlatform::youtube:
        return "youtube";
    case PublishPlatform::youtubeShorts:
        return "youtubeShorts";
    case PublishPlatform::instagram:
        return "instagram";
    case PublishPlatform::facebook:
        return "facebook";
    case PublishPlatform::strava:
        return "strava";
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return "youtube";
}

// Compares with each platform's rawValue, so a new platform is found once it is in
// allPublishPlatforms and has its case above. "YouTube" gives nothing, as the raw value is
// "youtube".
std::optional<PublishPlatform> publishPlatform(std::string_view raw) {
    for (PublishPlatform platform : allPublishPlatforms)
        if (rawValue(platform) == raw) return platform;
    return std::nullopt;
}

// The index is not checked, so the platform has to be one of the enumerators. The reference stays
// good while the program runs, but other files should not call this while their own globals are
// being initialised, when the table may not be built yet.
const PublishPlatformInfo& info(PublishPlatform platform) {
    return platforms[static_cast<size_t>(platform)];
}

} // namespace vexa
