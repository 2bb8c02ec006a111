// The preview build keyed by its inputs, with fake builds: the first build starts at
// once, a burst of changes gives one build, and superseded runs change nothing.
#include "app/Preview/PreviewBuilder.h"

#include "app/Edit/EditBuildKey.h"

#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace vexa::app {
namespace {

BuildKey keyAt(double clipEnd) {
    return BuildKey{nullptr, 0, clipEnd, {}, "youtube-1080p"};
}

PreviewRuns::Build fakeBuild(std::atomic<int>& calls, int widthTag, int millis = 0, bool fail = false) {
    return [&calls, widthTag, millis, fail](std::stop_token) {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(millis));
        if (fail) throw std::runtime_error("no picture");
        BuiltComposition built;
        built.renderSize = {static_cast<double>(widthTag), 10};
        return built;
    };
}

TEST(PreviewBuilderTest, FirstBuildAtOnceThenOneBuildPerBurst) {
    PreviewBuilder<BuildKey> builder(nullptr, 200);
    std::atomic<int> calls = 0;
    std::vector<double> installed;
    QObject::connect(&builder, &PreviewRuns::built, [&](std::shared_ptr<const BuiltComposition> c) {
        installed.push_back(c->renderSize.width);
    });
    builder.request(keyAt(10), fakeBuild(calls, 1));
    EXPECT_TRUE(builder.building());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !builder.building(); }, 5000));
    EXPECT_EQ(installed, std::vector<double>{1});

    builder.request(keyAt(10), fakeBuild(calls, 9)); // same key: nothing
    builder.request(keyAt(20), fakeBuild(calls, 2));
    QTest::qWait(100);
    builder.request(keyAt(30), fakeBuild(calls, 3)); // cancels the first during its wait
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.size() == 2; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(installed, (std::vector<double>{1, 3}));
    EXPECT_EQ(calls.load(), 2);
}

// A run overtaken while building neither reports its failure nor clears `building`
// under the newer run.
TEST(PreviewBuilderTest, SupersededRunsEndSilently) {
    PreviewBuilder<BuildKey> builder(nullptr, 0);
    std::atomic<int> calls = 0;
    std::vector<bool> buildingStates;
    QObject::connect(&builder, &PreviewRuns::buildingChanged, [&](bool b) { buildingStates.push_back(b); });
    builder.request(keyAt(10), fakeBuild(calls, 1, 50, true)); // first run fails, slowly
    builder.request(keyAt(20), fakeBuild(calls, 2, 300));      // but is superseded
    QTest::qWait(150);                                         // the first run has finished by now
    EXPECT_TRUE(builder.building());
    EXPECT_FALSE(builder.error().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !builder.building(); }, 5000));
    EXPECT_FALSE(builder.error().has_value());
    EXPECT_EQ(buildingStates, (std::vector<bool>{true, false}));
}

TEST(PreviewBuilderTest, AFailureKeepsTheLastCompositionUntilASuccess) {
    PreviewBuilder<BuildKey> builder(nullptr, 0);
    std::atomic<int> calls = 0;
    int installs = 0;
    QObject::connect(&builder, &PreviewRuns::built, [&] { ++installs; });
    builder.request(keyAt(10), fakeBuild(calls, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return installs == 1 && !builder.building(); }, 5000));
    builder.request(keyAt(20), fakeBuild(calls, 2, 0, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return builder.error().has_value(); }, 5000));
    EXPECT_EQ(*builder.error(), "no picture");
    EXPECT_EQ(installs, 1);
    builder.request(keyAt(30), fakeBuild(calls, 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return installs == 2; }, 5000));
    EXPECT_FALSE(builder.error().has_value());
}

// Any comparable key serves; clearing (nothing left to show) stops the running run
// and lets the next request build at once, whatever its key.
TEST(PreviewBuilderTest, ClearingStopsTheRunAndTheNextBuildsAtOnce) {
    PreviewBuilder<int> builder(nullptr, 10000);
    std::atomic<int> calls = 0;
    int installs = 0;
    QObject::connect(&builder, &PreviewRuns::built, [&] { ++installs; });
    EXPECT_TRUE(builder.request(1, fakeBuild(calls, 1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return installs == 1 && !builder.building(); }, 5000));
    EXPECT_FALSE(builder.request(1, fakeBuild(calls, 1)));
    EXPECT_TRUE(builder.request(2, fakeBuild(calls, 2, 100))); // waits its 10 s
    builder.clear();
    EXPECT_FALSE(builder.hasBuilt());
    EXPECT_TRUE(builder.request(2, fakeBuild(calls, 3))); // no wait once cleared
    EXPECT_TRUE(builder.building());
    ASSERT_TRUE(QTest::qWaitFor([&] { return installs == 2; }, 5000));
    EXPECT_EQ(calls.load(), 2);
}

TEST(PreviewBuilderTest, ADestroyedBuilderDropsItsRun) {
    std::atomic<int> calls = 0;
    bool reported = false;
    {
        PreviewBuilder<BuildKey> builder(nullptr, 0);
        QObject::connect(&builder, &PreviewRuns::built, [&] { reported = true; });
        builder.request(keyAt(10), fakeBuild(calls, 1, 100));
    }
    QTest::qWait(250);
    EXPECT_FALSE(reported);
}

} // namespace
} // namespace vexa::app
