#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace vexa::bench {

inline double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The main thread's longest stall: the largest spacing of a 2 ms timer's ticks.
struct StallWatch {
    QTimer ticks;
    QElapsedTimer clock;
    double last = 0;
    double longest = 0;

    StallWatch() {
        QObject::connect(&ticks, &QTimer::timeout, [this] {
            const double now = msSince(clock);
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        ticks.start(2);
    }

    // Starts a fresh watch: what came before was the benchmark's own work.
    void restart() {
        last = msSince(clock);
        longest = 0;
    }
};

// The value that `p` of them (0…1) do not exceed.
inline double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

} // namespace vexa::bench
