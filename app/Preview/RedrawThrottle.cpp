/*
 * Runs a redraw callback at once when the interval has passed, and otherwise lets a single timer
 * repeat the request, which absorbs those made meanwhile.
 */
#include "app/Preview/RedrawThrottle.h"

#include <QTimer>
#include <chrono>
#include <cmath>

namespace vexa::app {

namespace {
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

RedrawThrottle::RedrawThrottle(std::function<void()> redraw, QObject* parent, Clock clock)
    : QObject(parent), redraw_(std::move(redraw)), clock_(clock ? std::move(clock) : Clock(steadySeconds)) {}

void RedrawThrottle::request() {
    const double now = clock_();
    if (last_ && now - *last_ < interval) {
        if (pending_) return;
        pending_ = true;
        // Rounded up to 34 ms, so the repeat falls outside the interval.
        const int delay = static_cast<int>(std::ceil(interval * 1000));
        QTimer::singleShot(delay, Qt::PreciseTimer, this, [this] {
            // Cleared first, or an early repeat would return above without rescheduling.
            pending_ = false;
            request();
        });
        return;
    }
    last_ = now;
    if (redraw_) redraw_();
}

} // namespace vexa::app
