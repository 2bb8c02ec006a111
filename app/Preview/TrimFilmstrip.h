/*
 * Paints the trim strip's pictures, speed curve, clip frame, grips and markers, and turns mouse
 * input on them into calls on the owning TrimStrip. Inputs, window, drag mode and hover position
 * live in the strip; the widget itself remembers a pending press and the last tile request.
 * Geometry uses strip coordinates, with x = 0 at the left end of the pictures: the painter is
 * translated to them and mouse points pass through local. A left press either arms a button or
 * starts a drag reported to the strip. Tiles are requested apart from painting, which draws what
 * the cache has.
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
#include <utility>

// Seen only by the trim strip's own source, which reads its measures unqualified.
namespace vexa::app {

using namespace TrimGeometry;
using namespace trimstrip;

namespace trimstrip {

// The button ends 6 px before Out, or before the strip's right end when Out lies beyond it: with
// xOut 500 and width 400 it spans 372 to 394.
inline QRectF addButtonRect(double xOut, double width) {
    return {std::min(width, xOut) - 28, 5, 22, 22};
}

} // namespace trimstrip

// The filmstrip and everything drawn on it; its own drag, hover and menu.
class TrimStrip::Filmstrip final : public QWidget {
  public:
    explicit Filmstrip(TrimStrip& strip) : QWidget(&strip), strip_(strip) {
        // Without tracking, moves would arrive only while a mouse button is down, and the hover
        // position that brings up the add button would not follow the pointer.
        setMouseTracking(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The width of the pictures, leaving room at both ends for a grip that stands outside the
    // clip. The floor of 1 keeps it usable as a divisor while the widget is still tiny.
    double stripWidth() const { return std::max(width() - 2 * handleWidth, 1.0); }
    // Takes a point from widget to strip coordinates, undoing the translation paintEvent gives its
    // painter. Points over the left grip or the room above come out negative.
    QPointF local(QPointF p) const { return {p.x() - handleWidth, p.y() - topRoom}; }
    // The result is not clamped: a time outside the window gives an x below 0 or beyond the strip
    // width, and callers clamp or skip it as they need.
    double xOfTime(double t) const { return xOf(t, strip_.window(), stripWidth()); }

    // Asks the cache for the tiles on show when the window, the size or the
    // cache changed; never while painting.
    void requestTiles() {
        FilmstripCache* cache = strip_.inputs_.filmstrip;
        const double w = stripWidth(), h = strip_.stripHeight();
        const int n = tileCount(w, h);
        // This tests the widget's own width because stripWidth never falls below 1 and so cannot
        // tell that there is no room between the grips.
        if (!cache || width() <= 2 * handleWidth || n <= 0) return;
        const ClosedRange window = strip_.window();
        const QString key = tileRequestKey(window, n);
        // The same cache and key mean the tiles were already asked for. The key counts the
        // window's edges in half seconds, so small pans do not send a new request.
        if (cache == requestedFrom_ && key == requested_) return;
        requestedFrom_ = cache;
        requested_ = key;
        // Asks for the middle of each tile and passes half a tile's time along: a window of 0–60 s
        // with 6 tiles asks for 5, 15, … 55 s and passes 5 s.
        cache->request(tileTimes(window, n), (window.upper - window.lower) / n * 0.5);
    }

    // The add button's place, or nothing while it is hidden. Painting, clicks and tooltips all ask
    // here, so the button cannot be hit when it is not drawn. It needs the pointer within the
    // clip, no drag under way and enough of the clip in view.
    std::optional<QRectF> addButton() const {
        const auto& in = strip_.inputs_;
        if (!in.clipActions || strip_.original_ || strip_.dragMode_) return std::nullopt;
        const double xIn = xOfTime(in.range.lower), xOut = xOfTime(in.range.upper);
        if (!addButtonFits(xIn, xOut, stripWidth(), strip_.hoverX_)) return std::nullopt;
        return addButtonRect(xOut, stripWidth());
    }

    // What a click on the strip's own buttons acts on: the add button, or the
    // marker of the timeline use `marker`.
    struct StripButton {
        // When this is set, `marker` keeps its default 0, so two hits on the add button compare
        // equal.
        bool add = false;
        size_t marker = 0;
        bool operator==(const StripButton&) const = default;
    };
    // The add button is tried first, so it wins where it covers a marker, in keeping with
    // paintEvent, which draws it over the markers.
    std::optional<StripButton> buttonAt(QPointF p) const {
        if (auto button = addButton(); button && button->contains(p)) return StripButton{.add = true};
        if (auto marker = markerAt(p)) return StripButton{.marker = *marker};
        return std::nullopt;
    }
    // A callback that is not set makes the click do nothing. The index is checked before the use
    // is read, and the callback gets the use's id rather than its place in the list.
    void click(const StripButton& button) {
        if (button.add) {
            if (strip_.inputs_.clipActions && strip_.inputs_.clipActions->add)
                strip_.inputs_.clipActions->add();
        } else if (strip_.callbacks_.onUsedTap && button.marker < strip_.inputs_.used.size()) {
            strip_.callbacks_.onUsedTap(strip_.inputs_.used[button.marker].id);
        }
    }

    // Tests the same rectangles that paintEvent draws, including the least width usedMarkerPlace
    // gives to short uses. Uses outside the window have no place and cannot be hit. The first
    // match in list order is returned.
    std::optional<size_t> markerAt(QPointF p) const {
        const auto& used = strip_.inputs_.used;
        for (size_t i = 0; i < used.size(); ++i) {
            if (auto place = usedMarkerPlace(used[i].range, strip_.window(), stripWidth())) {
                if (QRectF(place->x, markerTop, place->width, markerHeight).contains(p)) return i;
            }
        }
        return std::nullopt;
    }

  protected:
    // Draws from back to front: pictures, speed, the shade outside the clip, frame and grips,
    // markers, add button, playhead and length label. Moving a step changes what covers what.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(handleWidth, topRoom);
        const auto& in = strip_.inputs_;
        const ClosedRange window = strip_.window();
        const double w = stripWidth(), h = strip_.stripHeight();
        const double xIn = xOfTime(in.range.lower), xOut = xOfTime(in.range.upper);

        paintTiles(painter, window, w, h);
        paintSpeed(painter, window, w, h);
        // Clamping handles clip edges out of view: at width 400, an In at -50 shades nothing on
        // the left, and one at 450 shades the whole strip.
        painter.fillRect(QRectF(0, 0, std::clamp(xIn, 0.0, w), h), QColor(0, 0, 0, 140));
        const double after = std::clamp(xOut, 0.0, w);
        painter.fillRect(QRectF(after, 0, w - after, h), QColor(0, 0, 0, 140));

        const double line = strip_.original_ ? 3 : 2;
        painter.setPen(QPen(trimYellow(), line));
        painter.setBrush(Qt::NoBrush);
        // The rectangle is inset by half the pen, since a stroke is centred on its outline; the
        // frame's outer edge then falls on In and Out.
        painter.drawRoundedRect(QRectF(xIn + line / 2, line / 2, std::max(xOut - xIn, 2.0) - line, h - line),
                                3, 3);
        // The grips stand outside the clip, touching In and Out from either side, so they do not
        // hide the clip's own pictures.
        paintGrip(painter, QRectF(xIn - handleWidth, 0, handleWidth, h), true);
        paintGrip(painter, QRectF(xOut, 0, handleWidth, h), false);

        for (const auto& use : in.used) {
            if (auto place = usedMarkerPlace(use.range, window, w)) paintMarker(painter, use, *place);
        }
        if (auto button = addButton()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 100));
            painter.drawEllipse(button->translated(0, 0.5).adjusted(-1, -1, 1, 1));
            painter.setBrush(trimYellow());
            painter.drawEllipse(*button);
            painter.setPen(QPen(Qt::black, 2.2));
            const QPointF c = button->center();
            painter.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
            painter.drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
        }
        // A playhead outside the window is left out rather than pinned to an edge. The line
        // reaches 4 px above and below the pictures, over a slightly wider dark one that sets it
        // off from bright tiles.
        if (in.playhead && window.lower <= *in.playhead && *in.playhead <= window.upper) {
            const double x = xOfTime(*in.playhead);
            painter.fillRect(QRectF(x - 1.5, -4, 3, h + 8), QColor(0, 0, 0, 110));
            painter.fillRect(QRectF(x - 1, -4, 2, h + 8), Qt::white);
        }
        // A scrub does not bring up the length label; dragging either grip does.
        const bool gripDrag = strip_.dragMode_ && *strip_.dragMode_ != DragMode::scrub;
        if (strip_.original_ || gripDrag) {
            QFont font = painter.font();
            font.setPixelSize(11);
            font.setBold(true);
            painter.setFont(font);
            const QString text = clockText(in.range.upper - in.range.lower, true);
            const double textWidth = QFontMetricsF(font).horizontalAdvance(text) + 12;
            const QRectF label(lengthLabelX(xIn, xOut, w), lengthLabelTop, textWidth, lengthLabelHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(trimYellow());
            painter.drawRoundedRect(label, 7.5, 7.5);
            painter.setPen(Qt::black);
            painter.drawText(label, Qt::AlignCenter, text);
        }
    }

    void paintTiles(QPainter& painter, ClosedRange window, double w, double h) {
        const int n = tileCount(w, h);
        // These are the times requestTiles asks for when given the same window and count, so the
        // lookups below match the request.
        const auto times = tileTimes(window, n);
        const auto& cache = strip_.inputs_.filmstrip;
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, w, h), 5, 5);
        painter.save();
        painter.setClipPath(clip);
        painter.fillRect(QRectF(0, 0, w, h), QColor(30, 30, 30));
        for (int j = 0; j < n; ++j) {
            const QRectF tile(w * j / n, 0, w / n, h);
            // With no cache or no picture yet, the tile gets a faint placeholder, inset by half a
            // pixel on each side so that neighbours stay apart.
            const QImage picture = cache ? cache->image(times[static_cast<size_t>(j)]) : QImage();
            if (picture.isNull()) {
                painter.fillRect(tile.adjusted(0.5, 0, -0.5, 0), QColor(255, 255, 255, 15));
                continue;
            }
            // Aspect fill, cut at the tile's edges.
            const QSizeF size = QSizeF(picture.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
            // The scaled picture is centred on the tile, so whatever overhangs is cut equally from
            // opposite sides.
            const QRectF target(tile.center().x() - size.width() / 2, tile.center().y() - size.height() / 2,
                                size.width(), size.height());
            painter.save();
            // Intersecting keeps the rounded clip set above; replacing it would let the end tiles
            // paint over the strip's round corners.
            painter.setClipRect(tile, Qt::IntersectClip);
            painter.drawImage(target, picture);
            painter.restore();
        }
        painter.restore();
    }

    void paintSpeed(QPainter& painter, ClosedRange window, double w, double h) {
        const auto& in = strip_.inputs_;
        // Without a ride or its series the top is 0, which speedY raises to 1 before dividing.
        const double top = in.ride && in.ride->series() ? in.ride->series()->maxSpeed() : 0;
        QPainterPath path;
        std::optional<int64_t> segment;
        for (const auto& sample : in.speed) {
            if (sample.time < window.lower || sample.time > window.upper) continue;
            const QPointF p(xOf(sample.time, window, w), speedY(sample.speed, top, h));
            // A line joins only samples of one segment. The first sample finds `segment` empty and
            // a new segment finds another number, so both start a fresh subpath and no line
            // bridges the gap.
            if (segment == sample.segment) {
                path.lineTo(p);
            } else {
                path.moveTo(p);
            }
            segment = sample.segment;
        }
        // A wide dark stroke under a thin light one keeps the curve readable over both bright and
        // dark pictures.
        painter.strokePath(path, QPen(QColor(0, 0, 0, 128), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.strokePath(path,
                           QPen(QColor(255, 255, 255, 217), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }

    static void paintGrip(QPainter& painter, const QRectF& r, bool left) {
        QPainterPath path;
        path.addRoundedRect(r, 5, 5);
        // Square the inner corners by covering them with a plain rectangle.
        const QRectF inner = left ? QRectF(r.center().x(), r.top(), r.width() / 2, r.height())
                                  : QRectF(r.left(), r.top(), r.width() / 2, r.height());
        path.addRect(inner);
        // The two rectangles overlap, and the default odd-even rule would leave that overlap as a
        // hole.
        path.setFillRule(Qt::WindingFill);
        painter.fillPath(path.simplified(), trimYellow());
        painter.setPen(QPen(QColor(0, 0, 0, 178), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = r.center();
        // Mirrors the chevron, so the left grip's points left and the right grip's points right.
        const double d = left ? 1 : -1;
        painter.drawLine(QPointF(c.x() + 1.5 * d, c.y() - 5), QPointF(c.x() - 1.5 * d, c.y()));
        painter.drawLine(QPointF(c.x() - 1.5 * d, c.y()), QPointF(c.x() + 1.5 * d, c.y() + 5));
    }

    void paintMarker(QPainter& painter, const Use& use, const MarkerPlace& place) {
        QFont font = painter.font();
        font.setPixelSize(9);
        font.setBold(true);
        painter.setFont(font);
        const QString number = QString::number(use.number);
        // The badge grows with the number but is at least 14 wide, the least width usedMarkerPlace
        // gives a marker.
        const double badge = std::max(QFontMetricsF(font).horizontalAdvance(number) + 8, 14.0);
        const QColor accent = palette().color(QPalette::Highlight);
        painter.setPen(Qt::NoPen);
        QColor bar = accent;
        bar.setAlphaF(0.75f);
        painter.setBrush(bar);
        // The bar fills what the badge leaves: a place 60 wide with a badge of 14 gets a bar of
        // 46, and a short use shows the badge alone.
        if (place.width > badge)
            painter.drawRoundedRect(QRectF(place.x + badge, markerTop + 4, place.width - badge, 4), 2, 2);
        painter.setBrush(accent);
        const QRectF box(place.x, markerTop, badge, markerHeight);
        painter.drawRoundedRect(box, markerHeight / 2, markerHeight / 2);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, number);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const QPointF p = local(event->position());
        // A button acts when released over it, so a press that turns into a drag does nothing.
        pressedButton_ = buttonAt(p);
        // pressX_ stays empty here, so the moves that follow update the hover and do not reach the
        // strip as a drag.
        if (pressedButton_) return;
        pressX_ = p.x();
        // The press itself is reported as a drag of no distance, so a plain click also reaches the
        // strip and is closed by dragEnded.
        strip_.dragChanged(*pressX_, p.x());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPointF p = local(event->position());
        if (pressX_ && (event->buttons() & Qt::LeftButton)) {
            strip_.dragChanged(*pressX_, p.x());
            return;
        }
        // The range includes both grips and some room above the pictures, where p has negative
        // coordinates.
        const bool over =
            p.x() >= -handleWidth && p.x() <= stripWidth() + handleWidth && p.y() >= -handleWidth;
        strip_.hoverX_ = over ? std::optional<double>(p.x()) : std::nullopt;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // The pending press is cleared before click runs a callback, so the callback finds none
        // left over.
        if (const auto pressed = std::exchange(pressedButton_, std::nullopt)) {
            // The target is looked up again at the release point; letting go elsewhere, or over
            // another marker, cancels the click.
            if (buttonAt(local(event->position())) == pressed) click(*pressed);
            return;
        }
        if (!pressX_) return;
        pressX_.reset();
        strip_.dragEnded();
    }
    void leaveEvent(QEvent*) override {
        // Clearing the hover also hides the add button, which addButtonFits allows only with a
        // pointer position.
        strip_.hoverX_.reset();
        update();
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        const auto& actions = strip_.inputs_.clipActions;
        if (!actions) return;
        // On the heap and not modal: the widget may go while the menu is open,
        // and it then deletes the menu with it.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The entry holds its own copy of the callback, so it stays valid if the inputs are
        // replaced while the menu is open. Calling an empty std::function throws, hence the test.
        menu->addAction(QStringLiteral("Add Clip to Timeline"), this, [add = actions->add] {
            if (add) add();
        });
        // Added only when both the callback and the number are there, so the callback needs no
        // test of its own.
        if (actions->addAfterSelected && actions->selectedNumber) {
            menu->addAction(QStringLiteral("Add After Timeline Clip %1").arg(*actions->selectedNumber), this,
                            actions->addAfterSelected);
        }
        if (actions->onTimeline && actions->showOnTimeline) {
            menu->addAction(QStringLiteral("Show Clip %1 in Timeline").arg(*actions->onTimeline), this,
                            actions->showOnTimeline);
        }
        menu->addSeparator();
        menu->addAction(QStringLiteral("Play Clip"), this, [play = actions->play] {
            if (play) play();
        });
        // Unlike the copied callbacks, this and the clear entry read the strip when chosen, so
        // they use the range and duration of that moment.
        menu->addAction(QStringLiteral("Zoom to Clip"), this,
                        [this] { strip_.viewport().fit(strip_.inputs_.range, strip_.duration()); });
        QAction* clear = menu->addAction(QStringLiteral("Clear In and Out"), this, [this] {
            strip_.setRange({0, strip_.duration()});
        });
        // Decided once, as the menu opens: a clip within 0.01 s of both ends of the ride has
        // nothing to clear.
        clear->setEnabled(!isWholeRide(strip_.inputs_.range, strip_.duration()));
        menu->popup(event->globalPos());
    }
    // Tooltips are answered here because their text depends on what lies under the pointer, not on
    // the widget as a whole.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QPointF p = local(help->pos());
            QString text;
            if (auto button = addButton(); button && button->contains(p)) {
                // clipActions is set here, since addButton returns nothing without it.
                const auto& on = strip_.inputs_.clipActions->onTimeline;
                text = on ? QStringLiteral("Already on the timeline as clip %1. Adds it again (A).").arg(*on)
                          : QStringLiteral("Add this clip to the timeline (A). Right-click for more.");
            } else if (auto marker = markerAt(p)) {
                const Use& use = strip_.inputs_.used[*marker];
                text = QStringLiteral("Clip %1 on the timeline (%2–%3). Click to go there.")
                           .arg(use.number)
                           .arg(clockText(use.range.lower, true), clockText(use.range.upper, true));
            }
            if (text.isEmpty()) {
                QToolTip::hideText();
            } else {
                QToolTip::showText(help->globalPos(), text, this);
            }
            // Reports the event as handled, so QWidget's own tooltip handling does not run as
            // well.
            return true;
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The tile count follows from the width, so a new size may need other pictures.
        requestTiles();
    }

  private:
    TrimStrip& strip_;
    // Where the current drag began, in strip coordinates; empty when no drag is under way, also
    // during a press on a button.
    std::optional<double> pressX_;
    std::optional<StripButton> pressedButton_;
    // A QPointer becomes null when the cache is destroyed, so a new cache at the same address is
    // not taken for the one already asked.
    QPointer<FilmstripCache> requestedFrom_;
    QString requested_;
};

} // namespace vexa::app
