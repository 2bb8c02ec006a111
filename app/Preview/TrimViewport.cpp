/*
 * Holds a span and a start, and turns them into a window that always lies within the ride. The
 * operations emit changed only when a stored value differs, which spares listeners needless
 * refreshes.
 */
#include "app/Preview/TrimViewport.h"

#include <algorithm>
#include <cmath>

namespace vexa::app {

void TrimViewport::setSpanValue(std::optional<double> span) {
    if (span == span_) return;
    span_ = span;
    emit changed();
}

void TrimViewport::setStart(double start) {
    if (start == start_) return;
    start_ = start;
    emit changed();
}

ClosedRange TrimViewport::window(double duration) const {
    const double d = std::max(duration, 0.1);
    if (span_ && *span_ < d) {
        // Limits the result without touching start_: a 30 s span starting at 90 in a 100 s ride
        // shows 70 to 100.
        const double lower = std::min(d - *span_, std::max(start_, 0.0));
        return {lower, lower + *span_};
    }
    return {0, d};
}

void TrimViewport::setSpan(std::optional<double> span, double anchor, double duration) {
    const ClosedRange w = window(duration);
    const double width = std::max(w.upper - w.lower, 0.001);
    if (!span || *span >= 0.98 * duration) {
        const bool differs = span_.has_value() || start_ != 0;
        span_.reset();
        start_ = 0;
        if (differs) emit changed();
        return;
    }
    const double n = std::max(*span, 3.0);
    // The anchor's fraction of the old window is kept in the new one: with 0 to 100 shown, anchor
    // 40 and span 50 give a start of 40 − 20 = 20. Limits at the ride's ends can shift it.
    const double f = (anchor - w.lower) / width;
    const std::optional<double> oldSpan = span_;
    const double oldStart = start_;
    span_ = n;
    start_ = std::min(std::max(anchor - n * f, 0.0), std::max(duration - n, 0.0));
    if (span_ != oldSpan || start_ != oldStart) emit changed();
}

void TrimViewport::fit(ClosedRange clip, double duration) {
    const double want = std::max(1.5 * (clip.upper - clip.lower), 10.0);
    if (want >= 0.98 * duration) {
        setSpanValue(std::nullopt);
        setStart(0);
        return;
    }
    setSpanValue(want);
    // A clip from 100 to 130 in a 600 s ride gets a 45 s span starting at 92.5.
    setStart(std::min(duration - want, std::max((clip.lower + clip.upper) / 2 - want / 2, 0.0)));
}

void TrimViewport::reveal(double time, double duration) {
    if (!span_) return;
    const ClosedRange w = window(duration);
    if (time > w.upper) {
        // Going forward puts the time a tenth from the left, going back a tenth from the right,
        // leaving most of the page ahead in that direction.
        setStart(std::min(duration - *span_, time - 0.1 * *span_));
    } else if (time < w.lower) {
        setStart(std::max(time - 0.9 * *span_, 0.0));
    }
}

std::optional<double> zoomLaunchOption(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QStringLiteral("--zoom="))) continue;
        bool ok = false;
        const double value = argument.mid(7).toDouble(&ok);
        if (!ok || !std::isfinite(value)) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace vexa::app
