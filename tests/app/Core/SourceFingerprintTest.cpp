// What a post's video is made of, as the fingerprint tells it: which media
// files they are counts, not where the project with its media lies.
#include "app/Core/SourceFingerprint.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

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

const std::filesystem::path tripFolder = "/home/rider/Trip";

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

// The copied project's folder moved, with its media, to another disk.
ProjectDocument movedProject() {
    return copiedProject().relocating({
        {"/home/rider/Trip/media/GX010001.MP4", "/mnt/disk/Trip/media/GX010001.MP4"},
        {"/home/rider/Trip/media/GX020001.MP4", "/mnt/disk/Trip/media/GX020001.MP4"},
        {"/home/rider/Trip/media/track.gpx", "/mnt/disk/Trip/media/track.gpx"},
        {"/home/rider/Trip/media/summit.jpg", "/mnt/disk/Trip/media/summit.jpg"},
        {"/home/rider/Trip/media/ride.fit", "/mnt/disk/Trip/media/ride.fit"},
        {"/home/rider/Trip/media/song.m4a", "/mnt/disk/Trip/media/song.m4a"},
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
    {"the rides located at another card's clips of the same names",
     [](ProjectDocument& d) {
         d.rides[0].paths = {"/media/card2/DCIM/GX010001.MP4", "/media/card2/DCIM/GX020001.MP4"};
     },
     true},
    {"a ride's chapter is another file",
     [](ProjectDocument& d) { d.rides[0].paths[1] = "/home/rider/Trip/media/GX020002.MP4"; }, true},
    {"another GPX track", [](ProjectDocument& d) { d.rides[0].gpx = "/home/rider/Trip/media/other.gpx"; },
     true},
    {"a photo of the same name elsewhere",
     [](ProjectDocument& d) { d.photos[0].path = "/home/rider/Pictures/summit.jpg"; }, true},
    {"another activity", [](ProjectDocument& d) { d.activities[0].path = "/media/card/ride.fit"; }, true},
    {"another song", [](ProjectDocument& d) { d.music->path = "/home/rider/Trip/media/other.m4a"; }, true},
    {"a longer photo", [](ProjectDocument& d) { d.photos[0].duration = 4; }, true},
    {"a clip read with keys the editor doesn't know",
     [](ProjectDocument& d) {
         d.timeline[0].stored =
             std::make_shared<const JSON>(JSON{{"ride", 0}, {"start", 1}, {"end", 5}, {"riderNote", "kept"}});
     },
     false},
};

TEST(SourceFingerprint, OtherMediaChangeItWhateverTheirNames) {
    const PublishPost timeline = postOf(Source::timeline());
    const std::string before = sourceFingerprint(copiedProject(), timeline, tripFolder);
    EXPECT_EQ(before.size(), 24u);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ProjectDocument changed = copiedProject();
        change.apply(changed);
        EXPECT_EQ(sourceFingerprint(changed, timeline, tripFolder) != before, change.changesFingerprint);
    }
    // Camera cards name their clips alike: a clip of another card is other footage.
    ProjectDocument otherCard =
        cardProject().relocating({{"/media/card/DCIM/GX010001.MP4", "/media/card2/DCIM/GX010001.MP4"}});
    EXPECT_NE(sourceFingerprint(otherCard, timeline, tripFolder),
              sourceFingerprint(cardProject(), timeline, tripFolder));
}

TEST(SourceFingerprint, TheProjectMovedWithItsMediaLeavesIt) {
    for (const Source& source : {Source::timeline(), Source::compare()}) {
        const PublishPost post = postOf(source);
        EXPECT_EQ(sourceFingerprint(movedProject(), post, "/mnt/disk/Trip"),
                  sourceFingerprint(copiedProject(), post, tripFolder));
        // Media left behind by a project saved elsewhere are named in full.
        EXPECT_NE(sourceFingerprint(copiedProject(), post, "/mnt/disk/Trip"),
                  sourceFingerprint(copiedProject(), post, tripFolder));
    }
    // A clip post follows its ride to the moved folder.
    const std::string before = sourceFingerprint(
        copiedProject(), postOf(Source::clip("/home/rider/Trip/media/GX010001.MP4", 2, 4)), tripFolder);
    const PublishPost moved = postOf(Source::clip("/mnt/disk/Trip/media/GX010001.MP4", 2, 4));
    EXPECT_EQ(sourceFingerprint(movedProject(), moved, "/mnt/disk/Trip"), before);
    // A post whose ride is not in the project any more has nothing to be made of.
    EXPECT_NE(sourceFingerprint(copiedProject(), moved, tripFolder), before);
}

// Videos rendered before were stamped by full path: media outside the
// project's folder, or a project never saved, give that text as it was.
TEST(SourceFingerprint, MediaOutsideTheProjectGiveTheFullPathTextOfBefore) {
    const PublishPost timeline = postOf(Source::timeline());
    EXPECT_EQ(sourceFingerprint(cardProject(), timeline, {}), "4b929ea794f5de8efbee7949");
    EXPECT_EQ(sourceFingerprint(cardProject(), timeline, tripFolder), "4b929ea794f5de8efbee7949");
    // A folder whose name begins like the project's is another folder.
    EXPECT_EQ(sourceFingerprint(cardProject(), timeline, "/media/car"), "4b929ea794f5de8efbee7949");
    EXPECT_NE(sourceFingerprint(cardProject(), timeline, "/media/card"), "4b929ea794f5de8efbee7949");
}

} // namespace
