// The preview build keyed by its inputs, with fake builds: the first build starts at
// once, a burst of changes gives one build, and superseded runs change nothing.
#include "app/Preview/PreviewBuilder.h"

#include "TaskDrain.h"

#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace vexa::app {
namespace {

// A key of the kind a workspace has: a few values compared together.
struct Key {
    double clipEnd = 0;
    std::string presetID;

    bool operator==(const Key&) const = default;
};

Key keyAt(double clipEnd) {
    return Key{clipEnd, "youtube-1080p"};
}

PreviewRuns::Build fakeBuild(std::atomic<int>& calls, int widthTag, bool fail = false) {
    return [&calls, widthTag, fail](std::stop_token) {
        ++calls;
        if (fail) throw std::runtime_error("no picture");
        BuiltComposition built;
        built.renderSize = {static_cast<double>(widthTag), 10};
        return built;
    };
}

// A build that runs until the test lets it go.
PreviewRuns::Build heldBuild(std::atomic<int>& calls, std::atomic<bool>& hold, bool fail = false) {
    return [&calls, &hold, fail](std::stop_token) {
        ++calls;
        while (hold)
            std::this_thread::yield();
        if (fail) throw std::runtime_error("no picture");
        return BuiltComposition{};
    };
}

TEST(PreviewBuilderTest, FirstBuildAtOnceThenOneBuildPerBurst) {
    PreviewBuilder<Key> builder(nullptr, 200);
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
    builder.request(keyAt(30), fakeBuild(calls, 3)); // cancels the one before during its wait
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.size() == 2 && builder.idle(); }, 5000));
    test::drainTasks();
    EXPECT_EQ(installed, (std::vector<double>{1, 3}));
    EXPECT_EQ(calls.load(), 2);
}

// A run overtaken while building neither reports its failure nor clears `building`
// under the newer run.
TEST(PreviewBuilderTest, SupersededRunsEndSilently) {
    PreviewBuilder<Key> builder(nullptr, 0);
    std::atomic<int> calls = 0;
    std::vector<bool> buildingStates;
    QObject::connect(&builder, &PreviewRuns::buildingChanged, [&](bool b) { buildingStates.push_back(b); });
    test::drainTasks();
    std::atomic<bool> holdFirst = true, holdSecond = true;
    builder.request(keyAt(10), heldBuild(calls, holdFirst, true)); // the first run will fail
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
    builder.request(keyAt(20), heldBuild(calls, holdSecond)); // but is superseded while it runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 2; }, 5000));
    holdFirst = false;
    // The failed run has ended and its outcome was dropped; the newer one still runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingTasks() == 1; }, 5000));
    EXPECT_TRUE(builder.building());
    EXPECT_FALSE(builder.error().has_value());
    holdSecond = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !builder.building(); }, 5000));
    EXPECT_FALSE(builder.error().has_value());
    EXPECT_EQ(buildingStates, (std::vector<bool>{true, false}));
}

TEST(PreviewBuilderTest, AFailureKeepsTheLastCompositionUntilASuccess) {
    PreviewBuilder<Key> builder(nullptr, 0);
    std::atomic<int> calls = 0;
    int installs = 0;
    QObject::connect(&builder, &PreviewRuns::built, [&] { ++installs; });
    builder.request(keyAt(10), fakeBuild(calls, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return installs == 1 && !builder.building(); }, 5000));
    builder.request(keyAt(20), fakeBuild(calls, 2, true));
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
    EXPECT_TRUE(builder.request(2, fakeBuild(calls, 2))); // waits its 10 s
    builder.clear();
    EXPECT_FALSE(builder.hasBuilt());
    EXPECT_TRUE(builder.request(2, fakeBuild(calls, 3))); // no wait once cleared
    EXPECT_TRUE(builder.building());
    ASSERT_TRUE(QTest::qWaitFor([&] { return installs == 2; }, 5000));
    EXPECT_EQ(calls.load(), 2);
}

TEST(PreviewBuilderTest, ADestroyedBuilderDropsItsRun) {
    std::atomic<int> calls = 0;
    std::atomic<bool> hold = true;
    bool reported = false;
    {
        PreviewBuilder<Key> builder(nullptr, 0);
        QObject::connect(&builder, &PreviewRuns::built, [&] { reported = true; });
        builder.request(keyAt(10), heldBuild(calls, hold));
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000)); // it runs as the builder goes
    }
    hold = false;
    test::drainTasks();
    EXPECT_FALSE(reported);
}

} // namespace
} // namespace vexa::app
