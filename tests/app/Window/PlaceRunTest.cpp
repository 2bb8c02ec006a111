// A ride's place and date in its post's title through the editor's launch
// options: the town near the start, or none at sea, and the date in the zone
// where the ride starts, whatever the computer's own zone.
#include "EditorProcess.h"
#include "support/CameraClip.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using vexa::test::EditorRun;
using vexa::test::runEditor;

namespace {

struct PlaceRun {
    const char* what;
    vexa::test::CameraClipOptions::RoutePoint start;
    int utcHour; // on 15 June 2023: the evening before in the Americas and the Atlantic
    const char* title;
};

const PlaceRun placeRuns[] = {
    {"a desert trailhead", {38.5822, -109.5186, 1400}, 3, "Moab · Bike ride · Jun 14, 2023"},
    {"the open Atlantic", {54, -30, 0}, 1, "Bike ride · Jun 14, 2023"},
};

TEST(PlaceRun, ThePostNamesTheTownAndDatesTheRideInItsOwnZone) {
    const QByteArray zoneBefore = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo"); // a day ahead of every ride here
    for (const PlaceRun& ride : placeRuns) {
        SCOPED_TRACE(ride.what);
        QTemporaryDir home;
        vexa::test::CameraClipOptions clip;
        clip.duration = 2;
        clip.width = 160;
        clip.height = 90;
        clip.startUTC = vexa::Date(std::chrono::sys_days(std::chrono::year{2023} / 6 / 15) +
                                   std::chrono::hours(ride.utcHour));
        clip.route = {ride.start, {ride.start.lat + 0.001, ride.start.lon, ride.start.alt}};
        const auto files = vexa::test::writeCameraClip(home.path().toStdString(), clip);
        const EditorRun run =
            runEditor(home, {"--new-project", "Trip", "--import",
                             QString::fromStdString(files.front().string()), "--new-posts", "youtube",
                             "--dump-posts", "--snapshot", "shot.png", "--snapshot-delay", "0", "--quit"});
        ASSERT_TRUE(run.finished) << run.errors.toStdString();
        const QStringList posts = run.lines.filter(QStringLiteral("post: "));
        ASSERT_EQ(posts.size(), 1) << run.lines.join('\n').toStdString();
        EXPECT_EQ(posts[0], QStringLiteral("post: youtube · Draft · Trip · %1 · selected").arg(ride.title));
    }
    if (zoneBefore.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zoneBefore);
}

} // namespace
