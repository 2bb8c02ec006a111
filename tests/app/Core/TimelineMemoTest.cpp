// The views of a timeline post ask for its montage and chapter titles at each
// refresh: they are worked out once, and again only when the timeline or what
// it reads changes.
#include "app/Core/TimelineMemo.h"

#include "app/Core/AppModel.h"
#include "app/Core/ChapterTitles.h"
#include "app/Core/PostsModel.h"
#include "app/Core/ProjectMontage.h"
#include "app/Core/RideItem.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/PostProject.h"

#include <QSignalBlocker>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

std::vector<TimelineClip> clipsOf(const QList<RideItem*>& rides, size_t count) {
    std::vector<TimelineClip> clips;
    for (size_t i = 0; i < count; ++i) {
        TimelineClip clip;
        clip.id = UUID::random();
        clip.sourceID = rides[qsizetype(i % 2)]->id();
        clip.start = double(i) * 40;
        clip.end = clip.start + 30;
        clips.push_back(clip);
    }
    return clips;
}

// Everything a refresh of the post's views asks of the timeline.
void askAsTheViewsDo(PostsModel& posts, const PublishPost& post) {
    (void)posts.timelineChapters(post);
    (void)posts.clipStart(0);
    (void)posts.defaultChapterTitles(post.units);
    (void)posts.videoLength(post.source);
    (void)posts.resolved(post);
}

struct MemoProject {
    PostProject project;
    QList<RideItem*> rides;
    PublishPost post{"Climbs", PublishPlatform::youtube, PublishPost::Source::timeline()};

    MemoProject() {
        for (const char* name : {"Morning", "Evening"})
            rides << new RideItem(gpsRide(name, 1200, 10), &project.model);
        ModelSeed::setRides(project.model, rides);
        ModelSeed::setTimeline(project.model, clipsOf(rides, 8));
        project.model.posts().setList({post});
    }
};

// The first ride's data landing at another length under its id. No
// derivation changes a ride's length today; the montage is timed by it, so a
// landing that did would time it again.
void landLonger(MemoProject& m) {
    QList<RideItem*> rides = m.project.model.rides();
    rides[0] = new RideItem(m.rides[0]->id(), gpsRide("Morning", 2400, 10), &m.project.model);
    {
        // Put in place as a landing leaves it: the list of rides is announced as the same.
        const QSignalBlocker quiet(&m.project.model);
        ModelSeed::setRides(m.project.model, rides);
    }
    emit m.rides[0]->rideChanged();
}

} // namespace

TEST(TimelineMemo, RefreshesAskingAgainWorkNothingOut) {
    MemoProject memo;
    PostsModel& posts = memo.project.model.posts();
    askAsTheViewsDo(posts, memo.post);
    const uint64_t once = posts.timelineMemo().builds();
    EXPECT_GT(once, 0u);
    for (int refresh = 0; refresh < 5; ++refresh)
        askAsTheViewsDo(posts, memo.post);
    EXPECT_EQ(posts.timelineMemo().builds(), once);
}

TEST(TimelineMemo, WhatTheTimelineReadsChangingWorksItOutAgain) {
    const std::vector<std::pair<const char*, std::function<void(MemoProject&)>>> changes = {
        {"the timeline",
         [](MemoProject& m) { ModelSeed::setTimeline(m.project.model, clipsOf(m.rides, 5)); }},
        {"a ride's length", [](MemoProject& m) { landLonger(m); }},
        {"the project's preset", [](MemoProject& m) { m.project.model.setPresetID("youtube-4k"); }},
        {"the rides", [](MemoProject& m) { ModelSeed::setRides(m.project.model, {m.rides[0]}); }},
    };
    for (const auto& [what, change] : changes) {
        MemoProject memo;
        PostsModel& posts = memo.project.model.posts();
        askAsTheViewsDo(posts, memo.post);
        const uint64_t before = posts.timelineMemo().builds();
        change(memo);
        askAsTheViewsDo(posts, memo.post);
        EXPECT_GT(posts.timelineMemo().builds(), before) << what;
        // What is shown is the timeline as it is now.
        const size_t clips = memo.project.model.timeline().size();
        EXPECT_EQ(posts.defaultChapterTitles(memo.post.units).size(), clips) << what;
        EXPECT_TRUE(posts.clipStart(0)) << what;
        EXPECT_FALSE(posts.clipStart(clips)) << what;
    }
}

TEST(TimelineMemo, APostsChaptersAreWorkedOutAgainOnlyForOtherTitles) {
    MemoProject memo;
    PostsModel& posts = memo.project.model.posts();
    const auto before = posts.timelineChapters(memo.post);
    ASSERT_TRUE(before);
    const uint64_t once = posts.timelineMemo().builds();
    EXPECT_EQ(posts.timelineChapters(memo.post), before);
    EXPECT_EQ(posts.timelineMemo().builds(), once);

    PublishPost titled = memo.post;
    titled.chapterTitles["2"] = "The climb";
    const auto after = posts.timelineChapters(titled);
    EXPECT_EQ(posts.timelineMemo().builds(), once + 1);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->at(1).title, "The climb");
    EXPECT_EQ(after->at(0).title, before->at(0).title);
}

// The rides of a project land one by one as it opens: each landing works out
// again only the titles of that ride's clips, not every chapter's.
TEST(TimelineMemo, ARidesDataLandingRetitlesOnlyItsOwnClips) {
    MemoProject memo;
    PostsModel& posts = memo.project.model.posts();
    askAsTheViewsDo(posts, memo.post);
    const uint64_t before = posts.timelineMemo().titlesWorkedOut();
    emit memo.rides[0]->rideChanged();
    emit memo.rides[0]->rideChanged(); // landing twice before anyone asks
    askAsTheViewsDo(posts, memo.post);
    EXPECT_EQ(posts.timelineMemo().titlesWorkedOut(), before + 4); // the ride's 4 of the 8 clips
    const auto sourceOf = [&](const TimelineClip& clip) {
        return ClipSource{memo.project.model.item(clip.sourceID), memo.project.model.photo(clip.sourceID)};
    };
    EXPECT_EQ(posts.defaultChapterTitles(memo.post.units),
              defaultChapterTitles(memo.project.model.timeline(), sourceOf, memo.post.units));
}

// A ride's data landing (a line-up, motion lanes, an engine reading) keeps the
// ride's length and frame rate, all the montage is timed by: the montage and
// the chapters stand, only the ride's own clips are titled again, and with the
// same titles the views have nothing to draw again.
TEST(TimelineMemo, ARidesDataLandingKeepsTheMontageItIsTimedBy) {
    MemoProject memo;
    PostsModel& posts = memo.project.model.posts();
    askAsTheViewsDo(posts, memo.post);
    const uint64_t builds = posts.timelineMemo().builds();
    const uint64_t titled = posts.timelineMemo().titlesWorkedOut();
    const uint64_t generation = posts.timelineMemo().generation();
    const auto chapters = posts.timelineChapters(memo.post);
    for (RideItem* ride : memo.rides) {
        emit ride->rideChanged();
        askAsTheViewsDo(posts, memo.post);
    }
    EXPECT_EQ(posts.timelineMemo().builds(), builds);
    EXPECT_EQ(posts.timelineMemo().titlesWorkedOut(), titled + 8); // each ride's 4 clips once
    EXPECT_EQ(posts.timelineMemo().generation(), generation);
    EXPECT_EQ(posts.timelineChapters(memo.post), chapters);
    // What is shown is the montage as it would be worked out now.
    const MontageClipTiming fresh = framedMontage(memo.project.model).timing;
    EXPECT_TRUE(posts.framed().timing == fresh);
    EXPECT_TRUE(memo.project.model.montageTiming() == fresh);

    // A landing that changes the ride's length times it again.
    landLonger(memo);
    askAsTheViewsDo(posts, memo.post);
    EXPECT_GT(posts.timelineMemo().builds(), builds);
    EXPECT_GT(posts.timelineMemo().generation(), generation);
    EXPECT_TRUE(posts.framed().timing == framedMontage(memo.project.model).timing);
}
