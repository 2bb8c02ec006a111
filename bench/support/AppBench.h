#pragma once

#include "app/Preview/PreviewPlayer.h"
#include "bench/support/DropCauses.h"
#include "bench/support/StallStacks.h"
#include "support/ProcessTiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the application benchmarks share: the main thread's stall watch, waits
// that say what they gave up on, playback figures and ffmpeg's seek for peers.
namespace vexa::bench {

inline double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Turns the event loop until `done` holds or `milliseconds` pass, and says whether
// it holds. A real loop, as the application's: QTest's waits sleep 10 ms between
// passes, and that sleep would count as the application's stall and gather the
// work of several turns into one.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    if (!done()) {
        QEventLoop loop;
        QTimer poll;
        QTimer deadline;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.setSingleShot(true);
        poll.start(1);
        deadline.start(milliseconds);
        loop.exec();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done();
}

inline void wait(int milliseconds) {
    (void)waitUntil([] { return false; }, milliseconds);
}

// The main thread's longest stall: the largest spacing of a 2 ms timer's ticks.
// With VEXA_BENCH_STACKS=1 each stall over 50 ms prints the stacks it was spent in;
// a larger number is the limit in milliseconds, to see what the shorter waits are made of.
struct StallWatch {
    QTimer ticks;
    QElapsedTimer clock;
    double last = 0;
    double longest = 0;
    std::unique_ptr<StallStacks> stacks = makeStacks(qEnvironmentVariableIntValue("VEXA_BENCH_STACKS"));

    static std::unique_ptr<StallStacks> makeStacks(int setting) {
        if (setting <= 0) return nullptr;
        return std::make_unique<StallStacks>(setting > 1 ? setting : 50);
    }

    StallWatch() {
        QObject::connect(&ticks, &QTimer::timeout, [this] {
            const double now = msSince(clock);
            longest = std::max(longest, now - last);
            last = now;
            if (stacks) stacks->beat();
        });
        clock.start();
        ticks.start(2);
    }
    // The benchmark's own blocking work (a peer's run, a synchronous reference) ended: no stall.
    void skip() { last = msSince(clock); }
    // Lets the event loop turn until the watch ticks, before the benchmark's
    // next action: a rider's two clicks never fall in one pass of the loop, so
    // the work of two actions run back to back is not one stall.
    void settle() {
        const double before = last;
        (void)waitUntil([&] { return last > before; }, 1000);
    }
};

inline bool runUntil(const std::function<bool()>& done, int milliseconds, const char* what) {
    if (waitUntil(done, milliseconds)) return true;
    std::printf("gave up waiting for %s\n", what);
    return false;
}

inline double percentile95(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

// Plays `player` for `seconds` and prints its frames, drops and the process's CPU per frame.
inline void playFor(app::PreviewPlayer& player, double seconds, const char* what) {
    const auto before = player.player().statistics();
    player.play();
    const test::Timing timing = test::timed([&] { wait(static_cast<int>(seconds * 1000)); });
    player.pause();
    const auto after = player.player().statistics();
    const auto shown = after.framesPresented - before.framesPresented;
    std::printf("%s: %lld frames shown in %.0f s, %lld dropped (target 0); CPU %.2f ms a frame\n", what,
                static_cast<long long>(shown), timing.wall,
                static_cast<long long>(after.framesDropped - before.framesDropped),
                shown > 0 ? timing.cpu * 1000 / static_cast<double>(shown) : 0.0);
    printDropCauses(before, after);
}

// ffmpeg seeking to `seconds` of `file` and decoding that one frame, in milliseconds
// (its process start included).
inline double ffmpegSeekAndDecode(const std::filesystem::path& file, double seconds) {
    QElapsedTimer timer;
    timer.start();
    test::run("ffmpeg -hide_banner -loglevel error -ss " + std::to_string(seconds) + " -i " + file.string() +
              " -frames:v 1 -f null -");
    return msSince(timer);
}

} // namespace vexa::bench
