/*
 * Builds real ride and photo items plus a list of clips that name them by ID, then checks the
 * titles `defaultChapterTitles` gives. The clips reach their items only through the `sourceOf`
 * callback, which counts its calls, so the test pins both the text and the number of lookups.
 */
#include "app/Core/ChapterTitles.h"

#include "app/Core/PhotoItem.h"
#include "app/Core/RideItem.h"
#include "app/support/PaperRides.h"

#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

TimelineClip chapterClip(const UUID& source, double start) {
    TimelineClip clip;
    clip.id = UUID::random();
    clip.sourceID = source;
    clip.start = start;
    clip.end = start + 30;
    return clip;
}

} // namespace

// A timeline post's chapters ask for each clip's source once: titling a
// thousand chapters reads the timeline once, not once per chapter.
TEST(ChapterTitles, EachClipsSourceIsAskedForOnce) {
    RideItem fast(vexa::app::test::gpsRide("Fast", 600, 10));
    RideItem other(vexa::app::test::gpsRide("Other", 2000, 10));
    PhotoItem summit(vexa::app::test::paperPhoto("Summit"));
    std::vector<TimelineClip> clips;
    // Even clips show Fast from 1 and odd ones Other from 1236. The expected "Km 12.4" fits 1236
    // times the ride's 10, that is 12,360, in thousands to one decimal.
    for (int i = 0; i < 1000; ++i)
        clips.push_back(chapterClip(i % 2 ? other.id() : fast.id(), i % 2 ? 1236 : 1));
    clips.push_back(chapterClip(summit.id(), 0));
    clips.push_back(chapterClip(UUID::random(), 0)); // its ride removed
    int asked = 0;
    const ClipSources sourceOf = [&](const TimelineClip& clip) {
        ++asked;
        if (clip.sourceID == fast.id()) return ClipSource{&fast, nullptr};
        if (clip.sourceID == other.id()) return ClipSource{&other, nullptr};
        if (clip.sourceID == summit.id()) return ClipSource{nullptr, &summit};
        return ClipSource{};
    };
    const std::vector<QString> titles = defaultChapterTitles(clips, sourceOf, PublishUnits::metric);
    EXPECT_EQ(asked, static_cast<int>(clips.size()));
    ASSERT_EQ(titles.size(), clips.size());
    EXPECT_EQ(titles[0], QStringLiteral("Fast · Start"));
    EXPECT_EQ(titles[1], QStringLiteral("Other · Km 12.4"));
    EXPECT_EQ(titles[1000], QStringLiteral("Summit"));
    // A clip without a source is titled by its place counted from one, so index 1001 reads 1002.
    EXPECT_EQ(titles[1001], QStringLiteral("Part 1002"));

    // Clips of one ride leave its name out.
    clips.resize(1);
    EXPECT_EQ(defaultChapterTitles(clips, sourceOf, PublishUnits::both), std::vector<QString>{"Start"});
}
