/*
 * Draws the time labels under the filmstrip and turns a horizontal drag into panning. Painting
 * reads the strip's own window, so the labels stay in line with the filmstrip at every zoom. A
 * drag goes from the press position kept here to the strip's panChanged, which moves the viewport;
 * the viewport's change signal then refreshes the strip and repaints this ruler.
 */
#pragma once

#include "app/Preview/DataLanesView.h"
#include "app/Preview/FilmstripCache.h"
#include "app/Preview/TrimGeometry.h"
#include "app/Preview/TrimStrip.h"
#include "app/Preview/TrimStripLayout.h"
#include "app/Preview/TrimViewport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>
#include <algorithm>
#include <cmath>

// Seen only by the trim strip's own source, which reads its measures unqualified.
namespace vexa::app {

using namespace TrimGeometry;
using namespace trimstrip;

// Time labels, and while zoomed a scroll track whose drag pans the strip.
class TrimStrip::Ruler final : public QWidget {
  public:
    explicit Ruler(TrimStrip& strip) : QWidget(&strip), strip_(strip) {
        setFixedHeight(static_cast<int>(rulerHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Run by the strip's refresh as well as by the drag handlers, because the zoom can change
    // while the pointer rests here.
    void refreshCursor() {
        const bool zoomed = strip_.viewport().span().has_value();
        setCursor(zoomed ? (strip_.panStart_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor) : Qt::ArrowCursor);
        setToolTip(zoomed ? QStringLiteral("Drag to scroll through the ride") : QString());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(handleWidth, 0);
        const double w = std::max(width() - 2 * handleWidth, 1.0);
        const ClosedRange window = strip_.window();
        // Labels half a second apart need the decimal, or neighbouring ones would show the same
        // text.
        const bool tenths = tickStep(window.upper - window.lower) == 0.5;
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        const QFontMetricsF metrics(font);
        for (double t : ticks(window)) {
            const QString text = clockText(t, tenths);
            const double x = rulerLabelCentre(xOf(t, window, w), metrics.horizontalAdvance(text), w);
            painter.drawText(QRectF(x - 40, 0, 80, 14), Qt::AlignCenter, text);
        }
        const double d = strip_.duration();
        if (strip_.viewport().span() && d > 0) {
            QColor track = palette().color(QPalette::PlaceholderText);
            track.setAlphaF(0.25f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(track);
            painter.drawRoundedRect(QRectF(0, 15, w, 3), 1.5, 1.5);
            track.setAlphaF(0.8f);
            painter.setBrush(track);
            const double l = window.upper - window.lower;
            // The thumb maps the window onto the whole ride: at 120 to 180 s of a 600 s ride on a
            // 600 point track it starts at 120 and is 60 wide. Deep zooms still leave it 4 points.
            painter.drawRoundedRect(QRectF(w * window.lower / d, 15, std::max(w * l / d, 4.0), 3), 1.5, 1.5);
        }
    }
    void mousePressEvent(QMouseEvent* event) override { pressX_ = event->position().x(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressX_ || !(event->buttons() & Qt::LeftButton)) return;
        const double dx = event->position().x() - *pressX_;
        // Movement under 2 points counts as a still click until a pan has begun; after that small
        // offsets pass too, so the strip can be dragged back to where it started.
        if (!strip_.panStart_ && std::abs(dx) < 2) return;
        strip_.panChanged(dx);
        refreshCursor();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        pressX_.reset();
        strip_.panStart_.reset();
        refreshCursor();
    }

  private:
    TrimStrip& strip_;
    std::optional<double> pressX_;
};

} // namespace vexa::app
