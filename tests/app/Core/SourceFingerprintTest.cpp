// What a post's video is made of, as the fingerprint tells it: where the media
// lie does not count, which media they are does.
#include "app/Core/SourceFingerprint.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

using Source = PublishPost::Source;

// A project whose media all lie on a camera card.
ProjectDocument cardProject() {
    ProjectDocument document;
    ProjectDocument::RideEntry ride;
    ride.paths = {"/media/card/DCIM/GX010001.MP4", "/media/card/DCIM/GX020001.MP4"};
    ride.gpx = "/media/card/track.gpx";
    ride.clipStart = 1;
    ride.clipEnd = 5;
    document.rides = {ride};
    ProjectDocument::PhotoEntry photo;
    photo.path = "/media/card/DCIM/summit.jpg";
    photo.duration = 3;
    document.photos = {photo};
    ProjectDocument::ActivityEntry activity;
    activity.path = "/media/card/ride.fit";
    document.activities = {activity};
    document.timeline = {ProjectDocument::ClipEntry::rideClip(0, 1, 5),
                         ProjectDocument::ClipEntry::photoClip(0, 3, std::nullopt, false)};
    document.music.emplace();
    document.music->path = "/media/card/song.m4a";
    return document;
}

// The same project once its media were copied into the project's folder.
ProjectDocument copiedProject() {
    return cardProject().relocating({
        {"/media/card/DCIM/GX010001.MP4", "/home/rider/Trip/media/GX010001.MP4"},
        {"/media/card/DCIM/GX020001.MP4", "/home/rider/Trip/media/GX020001.MP4"},
        {"/media/card/track.gpx", "/home/rider/Trip/media/track.gpx"},
        {"/media/card/DCIM/summit.jpg", "/home/rider/Trip/media/summit.jpg"},
        {"/media/card/ride.fit", "/home/rider/Trip/media/ride.fit"},
        {"/media/card/song.m4a", "/home/rider/Trip/media/song.m4a"},
    });
}

PublishPost postOf(Source source) {
    PublishPost post("Trip", PublishPlatform::youtube, source);
    post.presetID = "youtube-1080p";
    return post;
}

struct Change {
    const char* what;
    std::function<void(ProjectDocument&)> apply;
    bool changesFingerprint;
};

const Change changes[] = {
    {"nothing", [](ProjectDocument&) {}, false},
    {"a ride's chapter is another file",
     [](ProjectDocument& d) { d.rides[0].paths[1] = "/media/card/DCIM/GX020002.MP4"; }, true},
    {"another GPX track", [](ProjectDocument& d) { d.rides[0].gpx = "/media/card/other.gpx"; }, true},
    {"another photo", [](ProjectDocument& d) { d.photos[0].path = "/media/card/DCIM/valley.jpg"; }, true},
    {"another activity", [](ProjectDocument& d) { d.activities[0].path = "/media/card/other.fit"; }, true},
    {"another song", [](ProjectDocument& d) { d.music->path = "/media/card/other.m4a"; }, true},
    {"a longer photo", [](ProjectDocument& d) { d.photos[0].duration = 4; }, true},
};

TEST(SourceFingerprint, MediaMovedElsewhereLeaveItAndOtherMediaChangeIt) {
    const PublishPost timeline = postOf(Source::timeline());
    const std::string before = sourceFingerprint(cardProject(), timeline);
    EXPECT_EQ(before.size(), 24u);
    EXPECT_EQ(sourceFingerprint(copiedProject(), timeline), before);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ProjectDocument changed = copiedProject();
        change.apply(changed);
        EXPECT_EQ(sourceFingerprint(changed, timeline) != before, change.changesFingerprint);
    }
}

TEST(SourceFingerprint, AClipPostFollowsItsRideToTheCopy) {
    const std::string before =
        sourceFingerprint(cardProject(), postOf(Source::clip("/media/card/DCIM/GX010001.MP4", 2, 4)));
    const PublishPost moved = postOf(Source::clip("/home/rider/Trip/media/GX010001.MP4", 2, 4));
    EXPECT_EQ(sourceFingerprint(copiedProject(), moved), before);
    // A post whose ride is not in the project any more has nothing to be made of.
    EXPECT_NE(sourceFingerprint(cardProject(), moved), before);
}

// Videos rendered before were stamped by full path: that text stays as it was.
TEST(SourceFingerprint, ByPathItIsTheTextVideosWereStampedWithBefore) {
    const PublishPost timeline = postOf(Source::timeline());
    EXPECT_EQ(sourceFingerprint(cardProject(), timeline, MediaNaming::byPath), "4b929ea794f5de8efbee7949");
    EXPECT_NE(sourceFingerprint(copiedProject(), timeline, MediaNaming::byPath),
              sourceFingerprint(cardProject(), timeline, MediaNaming::byPath));
}

} // namespace
