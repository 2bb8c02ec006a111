/*
 * Takes an app model's posts from command to result: posts are created for a source, their facts
 * are gathered, their text is filled in and their files are written behind, and the tests look at
 * the model, its signals and the disk. A shared fixture seeds two GPS rides and takes the place
 * lookup away, so a test that needs looked-up places sets its own. The work can end later than the
 * call that starts it, so tests wait for the completion callback and drain the tasks before they
 * read files.
 */
#include "Publish/PostFields.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/PostProject.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"
#include "support/DiskLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string_view>
#include <tuple>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

using Source = PublishPost::Source;

// A clip source names its ride by the path of a file, and this is the path the tests use. The ride
// must have at least one file, as front() on an empty list is undefined.
std::string firstFile(const RideItem& ride) {
    return ride.ride()->urls().front().string();
}

// Creates posts and waits up to 20 seconds for the completion callback, with the event loop
// running so that queued results can arrive. It returns whether the callback came, not whether
// posts were made: with no platform, or without a saved project, it still returns true. The tasks
// are drained afterwards so that callers can look at the files.
bool createToEnd(AppModel& model, const std::vector<PublishPlatform>& platforms, const Source& source,
                 const QString& name = QStringLiteral("Ride")) {
    bool finished = false;
    model.posts().createPosts(platforms, source, name, [&] { finished = true; });
    const bool ended = QTest::qWaitFor([&] { return finished; }, 20000);
    drainTasks(); // the files written behind
    return ended;
}

// Names every place alike, or fails when told to.
class ScriptedLookup final : public PlaceLookup {
  public:
    explicit ScriptedLookup(bool fail) : fail_(fail) {}
    std::optional<PlaceAnswer> answer(const RideFacts::Coordinate&) const override {
        // Thrown where an answer would be returned, to show that a refresh ends even when the
        // lookup breaks off.
        if (fail_) throw std::runtime_error("the place names are damaged");
        return PlaceAnswer{.name = "Pass", .city = "Bormio", .timeZone = "Europe/Rome"};
    }

  private:
    bool fail_;
};

// Members are initialized in the order declared: the rides need the model, and the model belongs
// to the project, so this order has to stay. The numbers given to gpsRide are the length in
// seconds and the speed in metres per second, so Fast runs 120 s at 21 m/s and Slow 120 s at 15
// m/s.
struct PostCommands : testing::Test {
    PostProject project;
    AppModel& model = project.model;
    RideItem* fast = new RideItem(gpsRide("Fast", 120, 21), &model);
    RideItem* slow = new RideItem(gpsRide("Slow", 120, 15), &model);
    void SetUp() override {
        vexa::app::test::ModelSeed::setRides(model, {fast, slow});
        model.posts().setPlaceLookup(nullptr); // places come only from other posts here
    }
};

TEST_F(PostCommands, PostsAreMadeOncePerPlatformInPlatformOrderAndWritten) {
    // Starting in edit mode makes the switch to publish, checked below, a change that createPosts
    // has made.
    model.setMode(WorkspaceMode::edit);
    // Instagram is asked for twice and ahead of YouTube. The two posts that result, YouTube first,
    // show that doubles are dropped and that the order of the request does not count.
    ASSERT_TRUE(
        createToEnd(model, {PublishPlatform::instagram, PublishPlatform::youtube, PublishPlatform::instagram},
                    Source::timeline(), QStringLiteral("Alps")));
    ASSERT_EQ(model.posts().list().size(), 2u);
    EXPECT_EQ(model.posts().list()[0].platform, PublishPlatform::youtube);
    EXPECT_EQ(model.posts().list()[1].platform, PublishPlatform::instagram);
    EXPECT_EQ(model.posts().list()[0].name, "Alps");
    // The first post in platform order is selected, not the first one asked for.
    EXPECT_EQ(model.posts().selectedPostID(), model.posts().list()[0].id);
    EXPECT_EQ(model.mode(), WorkspaceMode::publish);
    for (const PublishPost& post : model.posts().list())
        EXPECT_TRUE(QFileInfo::exists(model.posts().folder(post) + QStringLiteral("/post.txt")));
    EXPECT_TRUE(model.posts().postFactsLoading().empty());
    EXPECT_EQ(model.posts().postFacts().size(), 2u);

    // No platform: no post, but the selection is cleared and Publish shown.
    ASSERT_TRUE(createToEnd(model, {}, Source::timeline()));
    EXPECT_EQ(model.posts().list().size(), 2u);
    EXPECT_FALSE(model.posts().selectedPostID());
}

// A disk that takes no more: the rider is told once of each post, naming its
// file, though every post is written again once its facts are in; the second
// joins the first in the alert; and the folders made for the posts are not
// left behind empty.
TEST_F(PostCommands, PostsThatCannotBeWrittenAreToldOnceEachAndLeaveNoFolder) {
    // Made before the disk is limited, so that the listing at the end can only show what creating
    // the posts left in it.
    ASSERT_TRUE(QDir().mkpath(project.publishFolder()));
    QStringList told;
    // Keeps each message as it is set and skips the signal that comes when the message is cleared,
    // so the size of the list is the number of times the rider was told.
    QObject::connect(&model, &AppModel::errorMessageChanged, [&] {
        if (model.errorMessage()) told << *model.errorMessage();
    });
    {
        // The limit holds for this block. The flush is inside it so that saves still waiting also
        // meet the full disk and do not succeed once there is room again.
        const vexa::test::DiskLimit full(0);
        ASSERT_TRUE(
            createToEnd(model, {PublishPlatform::youtube, PublishPlatform::instagram}, Source::timeline()));
        model.posts().flush();
    }
    // Two posts fail and are tried again, yet there are two messages: one for the first post, then
    // one that names both. A retry that spoke up again would make a third.
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Couldn't save the post: "))) << told[0].toStdString();
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("Couldn't save 2 posts:\n"))) << told[1].toStdString();
    for (const PublishPost& post : model.posts().list())
        EXPECT_EQ(told[1].count(model.posts().folder(post) + QStringLiteral("/post.json")), 1)
            << told[1].toStdString();
    // Hidden entries are listed too, so a leftover dot file would also fail this.
    EXPECT_EQ(QDir(project.publishFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(PostCommands, AnUnsavedProjectGetsNoPosts) {
    // Without a project file there is no place for posts. The command still calls back, but it
    // adds nothing and leaves the workspace mode as it was.
    model.setProjectURL(std::nullopt);
    model.setMode(WorkspaceMode::edit);
    ASSERT_TRUE(createToEnd(model, {PublishPlatform::youtube}, Source::timeline()));
    EXPECT_TRUE(model.posts().list().empty());
    EXPECT_EQ(model.mode(), WorkspaceMode::edit);
}

TEST_F(PostCommands, TheSportFollowsTopSpeedThenTheOverlay) {
    // A ride at exactly 20 m/s, next to Fast at 21, pins down the speed from which a ride is taken
    // for a motorcycle's.
    RideItem* twenty = new RideItem(gpsRide("Twenty", 60, 20), &model);
    vexa::app::test::ModelSeed::setRides(model, {fast, slow, twenty});
    struct Case {
        Source source;
        std::set<WidgetKind> widgets;
        std::optional<UUID> compareA, compareB;
        std::string sport;
    };
    // At 21 m/s speed decides, whatever the overlay shows; at 20 m/s the power widget makes it a
    // bike. With both lean and cadence shown, lean wins. A timeline without clips or widgets falls
    // back to Motorcycle. In the comparison Slow is A and Fast is B: the result is Bike, from the
    // cadence widget, so B's 21 m/s does not count.
    const std::vector<Case> cases = {
        {Source::clip(firstFile(*fast), 0, 10), {WidgetKind::power}, {}, {}, "Motorcycle"},
        {Source::clip(firstFile(*twenty), 0, 10), {WidgetKind::power}, {}, {}, "Bike"},
        {Source::clip(firstFile(*slow), 0, 10),
         {WidgetKind::lean, WidgetKind::cadence},
         {},
         {},
         "Motorcycle"},
        {Source::timeline(), {}, {}, {}, "Motorcycle"},
        {Source::compare(), {WidgetKind::cadence}, slow->id(), fast->id(), "Bike"},
    };
    for (const Case& c : cases) {
        OverlayConfig overlay = model.overlay();
        overlay.widgets = c.widgets;
        model.setOverlay(overlay);
        model.setCompareAID(c.compareA);
        model.setCompareBID(c.compareB);
        ASSERT_TRUE(createToEnd(model, {PublishPlatform::strava}, c.source));
        // Posts pile up from case to case, and new ones go to the end, so the last is the one just
        // made.
        EXPECT_EQ(model.posts().list().back().sport, c.sport)
            << model.posts().sourceText(c.source).toStdString();
    }
}

TEST_F(PostCommands, UnitsComeFromTheOverlayAndPlacesFromAnEarlierPostOfTheSameSource) {
    OverlayConfig overlay = model.overlay();
    overlay.units = UnitSystem::metric;
    model.setOverlay(overlay);
    const Source clip = Source::clip(firstFile(*fast), 5, 30);
    ASSERT_TRUE(createToEnd(model, {PublishPlatform::youtube}, clip));
    EXPECT_EQ(model.posts().list()[0].units, PublishUnits::metric);
    // Stands for places found earlier. Only the start and the zone are set, so the missing end
    // place of the later posts shows that copying does not fill gaps.
    project.edit(model.posts().list()[0].id, [](PublishPost& post) {
        post.startPlace = PlaceName{std::nullopt, "Boulder", std::nullopt, std::nullopt};
        post.timeZone = "America/Denver";
    });
    ASSERT_TRUE(createToEnd(model, {PublishPlatform::youtubeShorts, PublishPlatform::strava}, clip));
    ASSERT_EQ(model.posts().list().size(), 3u);
    EXPECT_EQ(model.posts().list()[1].startPlace, model.posts().list()[0].startPlace);
    EXPECT_EQ(model.posts().list()[2].timeZone, "America/Denver");
    EXPECT_FALSE(model.posts().list()[2].endPlace);

    // One second longer, 31 instead of 30, is another source even though the ride is the same.
    // Nothing is copied, and without a lookup the start stays empty.
    ASSERT_TRUE(createToEnd(model, {PublishPlatform::youtube}, Source::clip(firstFile(*fast), 5, 31)));
    EXPECT_FALSE(model.posts().list().back().startPlace);
}

// The order of precedence is a timeline with clips, then the selected ride, then a comparison with
// both sides set, and last the empty timeline. Each step below removes or adds one of these to let
// the next one show.
TEST_F(PostCommands, TheProposedSourceFollowsTimelineRideAndComparison) {
    fast->setClip({3, 9});
    model.setSelectedRideID(fast->id());
    model.setCompareAID(slow->id());
    model.setCompareBID(fast->id());
    // A comparison is fully set up here too, but the selected ride comes first, with the clip
    // range it has now.
    EXPECT_EQ(model.posts().defaultPostSource(), Source::clip(firstFile(*fast), 3, 9));
    model.setSelectedRideID(std::nullopt);
    EXPECT_EQ(model.posts().defaultPostSource(), Source::compare());
    // B alone is not a comparison, so the proposal falls back to the timeline although that is
    // empty.
    model.setCompareAID(std::nullopt);
    EXPECT_EQ(model.posts().defaultPostSource(), Source::timeline());
    model.setSelectedRideID(fast->id());
    model.addToTimeline(*fast, false);
    EXPECT_EQ(model.posts().defaultPostSource(), Source::timeline());
}

TEST_F(PostCommands, FactRangesFollowSourceAndScope) {
    PublishPost clip("Clip", PublishPlatform::youtube, Source::clip(firstFile(*fast), 10, 70));
    // Video scope counts the clip alone, 10 to 70, so 60 seconds; ride scope counts the whole
    // ride, 0 to 120.
    clip.scope = FactScope::video;
    const auto video = model.posts().factRanges(clip);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].item, fast);
    EXPECT_EQ(video[0].range, (ClosedRange{10, 70}));
    EXPECT_EQ(model.posts().videoLength(clip.source), 60);
    clip.scope = FactScope::ride;
    EXPECT_EQ(model.posts().factRanges(clip)[0].range, (ClosedRange{0, 120}));

    // A timeline clip keeps the range the ride had when it was added: 5 to 20 stays as it is when
    // the ride's own range moves to 40 to 50. Slow gets a range but no timeline clip; its 0 to 65
    // is used for the comparison below.
    fast->setClip({5, 20});
    model.addToTimeline(*fast, false);
    slow->setClip({0, 65});
    fast->setClip({40, 50});
    model.addToTimeline(*fast, false);
    PublishPost timeline("T", PublishPlatform::youtube, Source::timeline());
    // The default scope takes whole rides, and two clips of one ride give that ride once, so its
    // distance is not counted twice. Video scope gives both clips.
    EXPECT_EQ(model.posts().factRanges(timeline).size(), 1u);
    timeline.scope = FactScope::video;
    const auto clips = model.posts().factRanges(timeline);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[1].range, (ClosedRange{40, 50}));

    // B is not set, and the comparison still has A's clip range, which also gives the length of
    // the video.
    model.setCompareAID(slow->id());
    PublishPost compare("C", PublishPlatform::youtube, Source::compare());
    compare.scope = FactScope::video;
    ASSERT_EQ(model.posts().factRanges(compare).size(), 1u);
    EXPECT_EQ(model.posts().factRanges(compare)[0].range, (ClosedRange{0, 65}));
    EXPECT_EQ(model.posts().videoLength(Source::compare()), 65);
    // No ride has this file, so there is nothing to take facts from: the result is empty and not
    // an error.
    EXPECT_TRUE(model.posts()
                    .factRanges(PublishPost("X", PublishPlatform::youtube, Source::clip("/else", 0, 1)))
                    .empty());
}

TEST_F(PostCommands, SourcesAreNamedInOneLine) {
    EXPECT_EQ(model.posts().sourceText(Source::compare()), QStringLiteral("Compare · A vs B"));
    EXPECT_EQ(model.posts().sourceText(Source::clip(firstFile(*fast), 5, 65)),
              QStringLiteral("Fast · 0:05–1:05"));
    // No ride has this file, so the file name without its folder and extension takes the place of
    // the ride's name. From 3,600 seconds on, the time is written with hours.
    EXPECT_EQ(model.posts().sourceText(Source::clip("/media/GX010099.MP4", 0, 3600)),
              QStringLiteral("GX010099 · 0:00–1:00:00"));
    EXPECT_EQ(model.posts().sourceText(Source::timeline()), QStringLiteral("Timeline · 0 clips · 0:00"));
    fast->setClip({0, 65});
    model.addToTimeline(*fast, false);
    EXPECT_EQ(model.posts().sourceText(Source::timeline()), QStringLiteral("Timeline · 1 clip · 1:05"));
}

// A long timeline's clip count reads as every other count the rider sees.
TEST_F(PostCommands, TimelineSourceCountsClipsInTheLocale) {
    std::vector<TimelineClip> clips(2000);
    for (TimelineClip& clip : clips) {
        clip.id = UUID::random();
        clip.sourceID = fast->id();
        clip.end = 1;
    }
    // Seeded straight into the model, which spares 2,000 calls of addToTimeline.
    vexa::app::test::ModelSeed::setTimeline(model, std::move(clips));
    // Holds the default locale of the whole process, which the loop replaces. It is put back at
    // the end, or later tests would format numbers the German way. The check in the loop is an
    // EXPECT, which does not return early, so the restoring line is reached when it fails.
    const QLocale before;
    for (auto [language, country, count] : {std::tuple{QLocale::English, QLocale::UnitedStates, "2,000"},
                                            std::tuple{QLocale::German, QLocale::Germany, "2.000"}}) {
        QLocale::setDefault(QLocale(language, country));
        const QString text = model.posts().sourceText(Source::timeline());
        // Compares the text up to the separator after the count, which leaves the length of the
        // timeline out of this check.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Timeline · %1 clips · ").arg(QLatin1String(count))))
            << text.toStdString();
    }
    QLocale::setDefault(before);
}

TEST_F(PostCommands, ChannelAveragesWeighEachRangeByItsLength) {
    Activity activity("Power", Date(std::chrono::duration<double>(1'700'000'000)));
    std::vector<double> times;
    std::vector<double> power;
    for (int t = 0; t <= 100; ++t) {
        times.push_back(t);
        // Power is 200 up to second 35 and 100 after it. Both clips lie clear of the step, so one
        // averages exactly 200 and the other exactly 100.
        power.push_back(t <= 35 ? 200 : 100);
    }
    activity.times = times;
    activity.channels[ActivityMetric::power] = power;
    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(activity);
    RideItem* linked = new RideItem(gpsRide("Linked", 100, 8, extras), &model);
    vexa::app::test::ModelSeed::setRides(model, {linked});
    linked->setClip({0, 30});
    model.addToTimeline(*linked, false);
    linked->setClip({50, 60});
    model.addToTimeline(*linked, false);
    PublishPost post("Power", PublishPlatform::strava, Source::timeline());
    post.scope = FactScope::video;
    model.posts().setList({post});
    bool finished = false;
    model.posts().refreshFacts(post.id, [&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
    const RideFacts& facts = model.posts().postFacts().at(post.id);
    ASSERT_TRUE(facts.avgPower);
    // 30 seconds at 200 and 10 seconds at 100 give (6,000 + 1,000) / 40 = 175. The plain mean of
    // the two clips would be 150, and the average over the whole ride is different again.
    EXPECT_NEAR(*facts.avgPower, 175, 1e-9);
    EXPECT_EQ(facts.maxPower, 200);
    EXPECT_EQ(facts.clips, 2);
    EXPECT_EQ(facts.rideName, "Linked");
    EXPECT_EQ(facts.project, "Trip");
    EXPECT_TRUE(facts.distance);
    EXPECT_TRUE(model.posts().postFactsLoading().empty());
    drainTasks(); // the write behind
    EXPECT_TRUE(QFileInfo::exists(model.posts().folder(post) + QStringLiteral("/post.json")));
}

TEST_F(PostCommands, ChaptersAreTitledByPlaceInTheRideAndByTheUsersOwnTitles) {
    RideItem* other = new RideItem(gpsRide("Other", 2000, 10), &model);
    vexa::app::test::ModelSeed::setRides(model, {fast, other});
    fast->setClip({1, 40}); // 21 m at the start
    model.addToTimeline(*fast, false);
    // At 10 m/s second 1,236 is 12,360 m into the ride: 12.4 km, or 12,360 / 1,609.344 = 7.7
    // miles. With both units asked for, the title uses miles. Fast starts 21 m in, near enough to
    // be called the start.
    other->setClip({1236, 1300}); // 12,360 m in
    model.addToTimeline(*other, false);
    EXPECT_EQ(model.posts().defaultChapterTitle(0, PublishUnits::metric), QStringLiteral("Fast · Start"));
    EXPECT_EQ(model.posts().defaultChapterTitle(1, PublishUnits::metric), QStringLiteral("Other · Km 12.4"));
    EXPECT_EQ(model.posts().defaultChapterTitle(1, PublishUnits::both), QStringLiteral("Other · Mile 7.7"));
    // There is no clip at index 7, so the title is a plain number counted from one.
    EXPECT_EQ(model.posts().defaultChapterTitle(7, PublishUnits::metric), QStringLiteral("Part 8"));

    PublishPost post("Chapters", PublishPlatform::youtube, Source::timeline());
    EXPECT_FALSE(model.posts().timelineChapters(post)); // two chapters are not enough
    fast->setClip({60, 100});
    model.addToTimeline(*fast, false);
    // Chapter titles are keyed by a number counted from one, as text: "2" is the chapter at index
    // 1.
    post.chapterTitles["2"] = "The climb";
    const auto chapters = model.posts().timelineChapters(post);
    ASSERT_TRUE(chapters);
    ASSERT_EQ(chapters->size(), 3u);
    EXPECT_EQ((*chapters)[1].title, "The climb");
    // A chapter starts where the clips before it end in the video: the first runs from 1 to 40 in
    // its ride, so 39 seconds.
    EXPECT_EQ((*chapters)[1].start, 39);
    EXPECT_EQ(model.posts().resolved(post)->chapters, chapters);
    // The same three clips give no chapters on YouTube Shorts: the platform decides as well as the
    // count.
    post.platform = PublishPlatform::youtubeShorts;
    EXPECT_FALSE(model.posts().resolved(post)->chapters);
}

TEST_F(PostCommands, NotesAloneChangedFillNothingInAgainAndEveryOtherFieldDoes) {
    PublishPost post("Ride", PublishPlatform::youtube, Source::timeline());
    post.links.assign(3, PublishLink("Route", "https://example.com"));
    const auto first = model.posts().resolved(post);
    post.notes = "pack the rain gear";
    // Equal results mean the earlier one was handed out again. Notes do not appear in the
    // filled-in post, so typing them must not cost a new one; a change to the links must.
    EXPECT_EQ(model.posts().resolved(post), first);
    post.links.pop_back();
    EXPECT_NE(model.posts().resolved(post), first);

    // Each field the post stores, taken from a post that differs in all of them.
    PublishPost other("Loop", PublishPlatform::instagram, Source::clip("/rides/GX1.MP4", 1, 2));
    other.presetID = "other";
    other.created = post.created + std::chrono::hours(1);
    other.scope = FactScope::video;
    other.units = PublishUnits::metric;
    other.placeDetail = PlaceDetail::town;
    other.sport = "Cycling";
    other.startPlace = other.endPlace = PlaceName{"Pass", {}, {}, {}};
    other.timeZone = "Europe/Zurich";
    other.titleTemplate = other.textTemplate = "{placeName}";
    other.text = "My own words";
    other.hashtags = other.tags = {"alps"};
    other.chapterTitles = other.settings = {{"1", "Climb"}};
    other.notes = "bring water";
    other.videoFile = "video.mp4";
    other.renderedAt = other.postedAt = other.created;
    other.renderedFrom = "abc";
    other.postURL = "https://example.com/post";
    eachPostField([&](const char* key, auto member) {
        // Guards the test itself: a field that is equal in both posts would prove nothing. A field
        // newly added to eachPostField therefore needs a differing value above. The ASSERT leaves
        // only this call of the lambda, so the other fields are still tried.
        ASSERT_FALSE(post.*member == other.*member) << key;
        // Asked for again in each round, because the round before ended with a changed copy being
        // resolved.
        const auto before = model.posts().resolved(post);
        PublishPost changed = post;
        changed.*member = other.*member;
        // Notes change along with each field, so a comparison that gives up looking once notes
        // differ would be caught. For the notes field itself this is the only difference, and
        // there the result has to be the same.
        changed.notes = "other notes";
        EXPECT_EQ(model.posts().resolved(changed) == before, std::string_view(key) == "notes") << key;
    });
}

// A keystroke in a post of megabytes holds one copy of it, not two: the copy
// as it was is let go before the views ask for the post again.
TEST_F(PostCommands, AChangeLetsGoOfThePostAsItWasBeforeTheViewsHearOfIt) {
    PublishPost post("Ride", PublishPlatform::youtube, Source::timeline());
    model.posts().setList({post});
    // The shared pointer lasts for this statement alone. The weak one watches the old copy without
    // keeping it alive, so expiry means the model has let go of it.
    std::weak_ptr<const PublishPost> asItWas = model.posts().shared(post.id);
    bool heard = false;
    QObject::connect(&model.posts(), &PostsModel::postsChanged, [&] {
        heard = true;
        EXPECT_TRUE(asItWas.expired());
    });
    model.posts().change(post.id, [](PublishPost& p) { p.notes = "a"; });
    // The expiry check runs inside the signal, so without this line a signal that never came would
    // pass unnoticed.
    EXPECT_TRUE(heard);
    EXPECT_EQ(model.posts().shared(post.id)->notes, "a");
    drainTasks();
}

TEST_F(PostCommands, AResolvedPostUsesItsOwnTextAndNoTitleWhereThePlatformHasNone) {
    PublishPost post("Ride", PublishPlatform::instagram, Source::timeline());
    post.titleTemplate = "{placeName} title";
    // The title template is set and still gives nothing, because Instagram has no title. The
    // post's own text stands in for what the text template would give.
    post.text = "My own words";
    const ResolvedPost resolved = *model.posts().resolved(post);
    EXPECT_EQ(resolved.title, "");
    EXPECT_EQ(resolved.text, "My own words");
    EXPECT_FALSE(resolved.values.empty());
}

} // namespace

TEST_F(PostCommands, AFailingFactsTaskEndsItsRefreshAndTheBatchGoesOn) {
    // The first post's sum fails; the next one's is the real sum.
    auto calls = std::make_shared<std::atomic<int>>(0);
    model.posts().setRouteSum([calls](const std::vector<PostsModel::RideStretch>& stretches) {
        // The old value is compared: the first call sees 0 and throws, the second sees 1 and
        // returns the real sum.
        if ((*calls)++ == 0) throw std::runtime_error("the series are damaged");
        return PostsModel::sumRoute(stretches);
    });
    int settled = 0;
    QObject::connect(&model.posts(), &PostsModel::settled, [&] { ++settled; });
    ASSERT_TRUE(createToEnd(model, {PublishPlatform::youtube, PublishPlatform::strava},
                            Source::clip(firstFile(*fast), 0, 60)));
    // Two calls show that the batch went on to the second post after the failure and did not try
    // the first again.
    EXPECT_EQ(calls->load(), 2);
    EXPECT_TRUE(model.posts().isSettled());
    // The signal comes once for the batch, not once per post, also when one of them fails.
    EXPECT_EQ(settled, 1);
    EXPECT_TRUE(model.posts().postFactsLoading().empty()); // "Looking it up…" goes
    ASSERT_EQ(model.posts().list().size(), 2u);
    const PublishPost failed = model.posts().list()[0], later = model.posts().list()[1];
    ASSERT_TRUE(model.posts().postFacts().contains(failed.id));
    ASSERT_TRUE(model.posts().postFacts().contains(later.id));
    // The failed one keeps what is known without the sum; the later one has it all.
    EXPECT_EQ(model.posts().postFacts().at(failed.id).rideName, "Fast");
    // An absent distance is not the same as 0: it says that the sum is not known.
    EXPECT_FALSE(model.posts().postFacts().at(failed.id).distance);
    EXPECT_GT(model.posts().postFacts().at(later.id).distance.value_or(0), 0);
    // Written as the refresh ended: its text holds the title as it now reads.
    const QString text =
        QString::fromUtf8(readAll(model.posts().folder(failed) + QStringLiteral("/post.txt")));
    EXPECT_TRUE(text.contains(QString::fromStdString(model.posts().resolved(failed)->title)))
        << qPrintable(text);
    EXPECT_TRUE(QFileInfo::exists(model.posts().folder(later) + QStringLiteral("/post.json")));
}

TEST_F(PostCommands, ARefreshEndsOnEveryOutcomeAndABatchSettlesOnceWithAllItsFacts) {
    // One round with a lookup that throws and one with a lookup that answers; what is expected is
    // the same except for the start place.
    for (const bool fail : {true, false}) {
        model.posts().setPlaceLookup(std::make_shared<ScriptedLookup>(fail));
        // Posts and facts of the round before are cleared, so the counts below belong to this
        // round alone and no place can be copied from an earlier post.
        model.posts().setList({});
        model.posts().setPostFacts({});
        int settled = 0;
        size_t factsWhenSettled = 0;
        const auto counting = QObject::connect(&model.posts(), &PostsModel::settled, [&] {
            ++settled;
            // Read inside the signal, to show that both posts' facts are already there when the
            // batch is said to be settled. A count taken after the wait could not tell.
            factsWhenSettled = model.posts().postFacts().size();
        });
        ASSERT_TRUE(createToEnd(model, {PublishPlatform::youtube, PublishPlatform::strava},
                                Source::clip(firstFile(*fast), 0, 60)))
            << fail;
        // The handler refers to variables of this round, so it has to be disconnected before they
        // go out of scope.
        QObject::disconnect(counting);
        EXPECT_TRUE(model.posts().isSettled()) << fail;
        EXPECT_TRUE(model.posts().postFactsLoading().empty()) << fail;
        EXPECT_EQ(settled, 1) << fail;
        EXPECT_EQ(factsWhenSettled, 2u) << fail;
        for (const PublishPost& post : model.posts().list())
            EXPECT_EQ(post.startPlace.has_value(), !fail) << fail;
    }
}
