#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// One choice the user makes on the platform itself when uploading.
struct PublishSetting {
    std::string id;                   // also the key of the post's pick
    std::string title;                // label beside the choice
    std::vector<std::string> options; // empty: free text
    std::optional<std::string> field; // template field whose value is the default
    std::optional<std::string> help;

    bool operator==(const PublishSetting&) const = default;
};

// The places a post can go, in menu and sort order.
enum class PublishPlatform { youtube, youtubeShorts, instagram, facebook, strava };

inline constexpr std::array<PublishPlatform, 5> allPublishPlatforms = {
    PublishPlatform::youtube, PublishPlatform::youtubeShorts, PublishPlatform::instagram,
    PublishPlatform::facebook, PublishPlatform::strava};

// What the publishing model knows of a platform: constant values only.
struct PublishPlatformInfo {
    std::string_view title;
    std::vector<std::string> presetIDs; // export presets its video may use; the first is the default
    bool hasTitle = false;
    std::string_view titleName;
    std::optional<int> titleLimit;
    std::string_view textName;
    std::optional<int> textLimit;
    std::optional<int> foldLength; // characters shown before the platform's "more"
    std::optional<int> hashtagLimit;
    bool hasTags = false;
    std::vector<char> forbiddenCharacters; // refused in the title and text
    bool linksClickable = false;
    std::string_view uploadURL;
    std::string_view uploadTitle;
    std::string_view settingsPlace;
    std::vector<PublishSetting> settings;
    std::string defaultTitleTemplate;
    std::string defaultTextTemplate;
    std::vector<std::string> defaultHashtags;
};

// The longest tags field, as PublishPost::tagsLength counts it.
inline constexpr int publishTagsLimit = 500;

std::string_view rawValue(PublishPlatform platform);
// The platform of an exact (case-sensitive) raw value.
std::optional<PublishPlatform> publishPlatform(std::string_view raw);
const PublishPlatformInfo& info(PublishPlatform platform);

} // namespace vexa
