/*
 * Checks how the answer of an address lookup is turned into a PlaceName, and what reading a stored
 * post does with the video file name it recorded. The cases sit in tables run through placeName,
 * or through a post that is encoded and read back.
 */
#include "Publish/PlaceAnswer.h"

#include "Publish/StoredPost.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(PlaceAnswer, TheRegionIsWhatFollowsTheLastCommaWithStatesNamed) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {"Boulder, CA", "California"},
        {"Washington, DC", "Washington, D.C."},
        {"Keswick, \tCumbria ", "Cumbria"},
        {"Moab, ca", "ca"}, // codes are matched in upper case only
        {"Some, Place, NH", "New Hampshire"},
        {"Lonely", std::nullopt},
        {"Ends in a comma,", ""},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [context, region] : cases) {
        const PlaceName place =
            placeName({.city = "Town", .cityWithContext = context, .regionName = "Country"});
        // Both sides are optionals: a text with no comma gives no region, while one that ends in a
        // comma gives an empty region, so the two must not be folded together.
        EXPECT_EQ(place.region, region) << context.value_or("none");
        EXPECT_EQ(place.town, "Town");
        EXPECT_EQ(place.country, "Country");
    }
}

TEST(PlaceAnswer, AnItemNameIsKeptOnlyWhenItSaysMoreThanTheAddress) {
    struct Case {
        std::string name;
        std::optional<std::string> shortAddress;
        std::optional<std::string> city;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"12 Main Street", std::nullopt, "Boulder", false},
        {"\u0664\u0662 Street", std::nullopt, std::nullopt, false}, // an Arabic-Indic digit
        {"Boulder", std::nullopt, "Boulder", false},
        {"Flagstaff Road", "Flagstaff Road 1", "Boulder", false},
        {"Chautauqua Park", "900 Baseline Rd", "Boulder", true},
        {"Chautauqua Park", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const PlaceName place = placeName({.name = c.name, .shortAddress = c.shortAddress, .city = c.city});
        EXPECT_EQ(place.name.has_value(), c.kept) << c.name;
    }
    EXPECT_EQ(usStateName("WY"), "Wyoming");
    EXPECT_FALSE(usStateName("XX"));
}

TEST(StoredPost, ARecordedVideoOutsideTheFolderIsForgotten) {
    for (const auto& [name, kept] : std::vector<std::pair<std::string, bool>>{
             {"video.mp4", true}, {"../x.mp4", false}, {"a/b.mp4", false}, {"..", false}, {".", false}}) {
        PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
        // The name is set directly and passes through encoded(), so it is the reading that drops
        // it. "." and ".." hold no separator and must be dropped all the same.
        post.videoFile = name;
        EXPECT_EQ(readStoredPost(post.encoded()).videoFile.has_value(), kept) << name;
    }
    EXPECT_THROW(readStoredPost("{"), JSONDecodeError);
}

} // namespace
} // namespace vexa
