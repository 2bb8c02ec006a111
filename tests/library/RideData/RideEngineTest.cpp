/*
 * Writes two short movies with synthetic engine sound at different constant speeds, loads them as
 * one ride and checks that the analysis finds each speed at the right place on the joint timeline.
 * It also checks that the reading recognises the ride by its file names, and that a cancelled
 * analysis throws.
 */
#include "RideData/RideEngine.h"

#include "support/EngineSound.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(RideEngine, ReadsARideIntoAReadingThatKnowsItsFiles) {
    test::TemporaryFolder folder;
    std::vector<std::filesystem::path> files;
    for (const double rpm : {5000.0, 7000.0}) {
        test::TestMovie movie;
        movie.width = movie.height = 64;
        movie.frameDuration = {1, 5};
        // 15 frames of 1/5 s make 3 s per chapter, so 1.5 s and 4.5 s on the ride fall
        // mid-chapter, away from the change of speed.
        movie.frameCount = 15;
        movie.audio = true;
        movie.sound = test::engineSound([rpm](double) { return rpm; }, 0.5, 3, 48000);
        files.push_back(folder / ("GX0" + std::to_string(files.size() + 1) + "0001.MP4"));
        test::writeTestMovie(files.back(), movie);
    }
    const auto ride = Ride::load(files);
    ASSERT_TRUE(ride);
    ASSERT_EQ(RideEngine::chapters(*ride).size(), 2u);
    EXPECT_TRUE(RideEngine::chapters(*ride)[1].hasAudio);

    double last = 0;
    const auto analysed = RideEngine::analyze(*ride, EngineProfile::fourStrokeSingle(), EngineTuning(), true,
                                              {}, [&](double p) { last = p; });
    const auto* reading = &analysed;
    EXPECT_EQ(last, 1.0);
    ASSERT_TRUE(reading->clip);
    EXPECT_EQ(reading->clip->names, (std::vector<std::string>{"GX010001.MP4", "GX020001.MP4"}));
    EXPECT_GT(reading->clip->bytes, 0);
    EXPECT_NEAR(*reading->rpmAt(1.5), 5000, 100);
    // The tolerance is 2 % of the expected speed, as for the first chapter.
    EXPECT_NEAR(*reading->rpmAt(4.5), 7000, 140);
    EXPECT_TRUE(RideEngine::matches(*reading, *ride));
    auto renamed = *reading;
    renamed.clip->names[1] = "GX030001.MP4";
    EXPECT_FALSE(RideEngine::matches(renamed, *ride));

    // Stop is requested before the call, so the outcome doesn't depend on timing.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(
        RideEngine::analyze(*ride, EngineProfile::fourStrokeSingle(), EngineTuning(), true, stop.get_token()),
        Cancelled);
}

} // namespace
} // namespace vexa
