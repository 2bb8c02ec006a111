/*
 * Checks which fractions Progress lets through to its function, how parts rescale onto a whole,
 * and how throwIfStopped turns a stop request into Cancelled. The callbacks record what reaches
 * them, so a dropped fraction shows as a missing entry or call.
 */
#include "Core/Job.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vexa {
namespace {

TEST(Progress, PassesOnRisingClampedThinnedFractions) {
    std::vector<double> seen;
    const Progress progress = [&](double f) { seen.push_back(f); };
    for (double f : {-0.5, 0.0, 0.1, 0.05, double(NAN), 0.1005, 0.2, 7.0, 1.0})
        progress(f);
    // -0.5 clamps to 0; 0.05 goes back; NaN is no fraction; 0.1005 is too close; 7 clamps to 1, once.
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.1, 0.2, 1.0}));
}

TEST(Progress, PartsMapOntoTheirSpanOfTheWhole) {
    std::vector<double> seen;
    const Progress progress = [&](double f) { seen.push_back(f); };
    const Progress reading = progress.part(0, 0.5);
    const Progress scoring = progress.part(0.5, 1).part(0.5, 1); // 0.75...1
    reading(0.5);
    reading(1);
    scoring(0);
    scoring(1);
    EXPECT_EQ(seen, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
}

TEST(Progress, AnEmptyReporterDoesNothingAndCopiesShareTheLastValue) {
    Progress none;
    EXPECT_FALSE(none);
    none(0.5);
    EXPECT_FALSE(Progress(std::function<void(double)>()));

    int calls = 0;
    const Progress progress = [&](double) { ++calls; };
    const Progress copy = progress;
    progress(0.5);
    // 0.4 is behind the 0.5 already passed on; a copy with a last value of its own would make
    // calls 2.
    copy(0.4);
    EXPECT_EQ(calls, 1);
}

TEST(Progress, WorkersNeverCallAtOnceAndNeverGoBack) {
    // Only this counter is atomic: the plain variables rely on Progress making one call at a time.
    std::atomic<int> inside = 0;
    bool overlapped = false;
    double last = -1;
    bool wentBack = false;
    const Progress progress = [&](double f) {
        if (++inside > 1) overlapped = true;
        if (f < last) wentBack = true;
        last = f;
        // Lengthens the stay inside, so that a second worker let in would be noticed.
        std::this_thread::yield();
        --inside;
    };
    std::vector<std::jthread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            // The highest fraction is (1000 + 3) / 1003, exactly the 1.0 expected last.
            for (int i = 0; i <= 1000; ++i)
                progress((i + w) / 1003.0);
        });
    // Destroying a jthread joins it, so the results are read after all reports are done.
    workers.clear();
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(wentBack);
    EXPECT_EQ(last, 1.0);
}

TEST(Cancelled, ThrownOnlyOnceStopIsRequested) {
    std::stop_source stop;
    EXPECT_NO_THROW(throwIfStopped(stop.get_token()));
    EXPECT_NO_THROW(throwIfStopped({}));
    stop.request_stop();
    EXPECT_THROW(throwIfStopped(stop.get_token()), Cancelled);
}

} // namespace
} // namespace vexa
