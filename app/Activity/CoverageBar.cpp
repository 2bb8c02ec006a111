/*
 * Draws where clips lie along an activity's duration. Setting new data stores it and asks for a
 * repaint, and painting works out the spans afresh at the current width, so a resize needs no
 * extra step.
 */
#include "app/Activity/CoverageBar.h"

#include "app/Style/StatusColors.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vexa::app {

CoverageBar::CoverageBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CoverageBar::set(double activityDuration, std::vector<Clip> clips) {
    duration_ = activityDuration;
    clips_ = std::move(clips);
    update();
}

std::vector<CoverageBar::Span> CoverageBar::spans(double width, double activityDuration,
                                                  const std::vector<Clip>& clips) {
    // Not-a-number fails the comparison and counts as 1 s too.
    const double d = activityDuration > 1 ? activityDuration : 1;
    std::vector<Span> result;
    for (const Clip& clip : clips) {
        // On a bar 120 wide for 3600 s, a 600 s clip at -300 runs from 0 to 300 s: x 0, width 10.
        // A clip wholly before the start gets a negative width, which the minimum raises to 3.
        const double start = std::max(clip.alignment.offset, 0.0);
        const double end = std::min(clip.alignment.offset + clip.duration, d);
        double x = width * start / d;
        double spanWidth = std::max(width * end / d - x, 3.0);
        // A not-a-number offset passes through max and min, so it is caught here and drawn as a
        // stub at the left edge.
        if (!std::isfinite(x) || !std::isfinite(spanWidth)) {
            x = 0;
            spanWidth = 3;
        }
        result.push_back({x, spanWidth, clip.alignment.needsCheck()});
    }
    return result;
}

void CoverageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double w = width();
    const double h = height();
    painter.setBrush(StatusColors::faint(palette(), 0.12));
    painter.drawRoundedRect(QRectF(0, h / 2 - 2, w, 4), 2, 2);
    for (const Span& span : spans(w, duration_, clips_)) {
        painter.setBrush(StatusColors::forCheck(span.needsCheck));
        painter.drawRoundedRect(QRectF(span.x, 0, span.width, h), 2, 2);
    }
}

} // namespace vexa::app
