/*
 * Shows a ride as filmstrip, ruler and data lanes, and lets the user move a clip's In and Out,
 * scrub, pan and zoom. Data arrives through setInputs(); refresh() derives heights, buttons, lanes
 * and tile requests from it and runs again on each viewport change. Filmstrip and Ruler only track
 * the pointer and pass distances to dragChanged() and panChanged(), which change the range or the
 * viewport and tell the host through callbacks. While original_ is set the strip is in trim mode,
 * and keep() or cancel() ends it; dragMode_ and dragWindow_ last for one drag.
 */
#include "app/Edit/TrimStrip.h"

#include "Core/TimeFormat.h"
#include "app/Edit/DataLaneLayout.h"
#include "app/Edit/DataLanesView.h"
#include "app/Edit/FilmstripCache.h"
#include "app/Edit/TrimViewport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vexa::app {

using namespace TrimGeometry;

namespace {

// Room above the filmstrip for timeline markers and the length label, whose tops
// sit this far above it, with two points to spare for their smoothed edges.
constexpr double topRoom = 20;
// Heights are relative to the filmstrip's top edge. Both kinds of mark end 3 above it: -15 + 12
// and -18 + 15.
constexpr double markerTop = -15, markerHeight = 12;
constexpr double lengthLabelTop = -18, lengthLabelHeight = 15;
constexpr double bottomRoom = 12;
constexpr double buttonColumnWidth = 96;
// The lanes' scroll bar, narrow enough for the right grip's column.
constexpr double lanesBarWidth = 10;

// Only the width is overridden. refresh() takes the same lanesBarWidth off the lanes' right
// margin, so the two have to agree for the lanes to line up with the filmstrip.
class NarrowScrollBar : public QScrollBar {
  public:
    NarrowScrollBar() : QScrollBar(Qt::Vertical) {}
    QSize sizeHint() const override {
        return {static_cast<int>(lanesBarWidth), QScrollBar::sizeHint().height()};
    }
};

QString clockText(double seconds, bool tenths) {
    return QString::fromStdString(TimeFormat::clock(seconds, tenths));
}

QRectF addButtonRect(double xOut, double width) {
    // Keeps the button 6 inside the Out edge, or inside the strip's end when Out lies beyond it:
    // with Out at 300 on a strip 500 wide it spans 272 to 294.
    return {std::min(width, xOut) - 28, 5, 22, 22};
}

} // namespace

QColor trimYellow() {
    return QColor::fromRgbF(1, 0.8f, 0);
}

void applyYellowButtonStyle(QPushButton* button) {
    // The style sheet spells out the colour of trimYellow(), since 0.8 of 255 is 204; a change to
    // one needs the other.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: black; font-weight: 600; background: rgb(255, 204, 0);"
                       " border: none; border-radius: 6px; padding: 4px 14px; }"
                       "QPushButton:pressed { background: rgba(255, 204, 0, 191); }"
                       "QPushButton:disabled { color: rgba(0, 0, 0, 110); }"));
}

// The filmstrip and everything drawn on it; its own drag, hover and menu.
class TrimStrip::Filmstrip final : public QWidget {
  public:
    explicit Filmstrip(TrimStrip& strip) : QWidget(&strip), strip_(strip) {
        setMouseTracking(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // A grip's width is left free at each end, so the grips still fit when the clip spans the
    // whole window. The floor of 1 keeps the width positive before the first layout.
    double stripWidth() const { return std::max(width() - 2 * handleWidth, 1.0); }
    // Moves a pointer position to the origin paintEvent() draws from: the filmstrip's top left is
    // (0, 0), the markers have a negative y and the left column a negative x.
    QPointF local(QPointF p) const { return {p.x() - handleWidth, p.y() - topRoom}; }
    double xOfTime(double t) const { return xOf(t, strip_.window(), stripWidth()); }

    // Asks the cache for the tiles on show when the window, the size or the
    // cache changed; never while painting.
    void requestTiles() {
        FilmstripCache* cache = strip_.inputs_.filmstrip;
        const double w = stripWidth(), h = strip_.stripHeight();
        const int n = tileCount(w, h);
        // Without a cache, or before the widget has a usable width, nothing is recorded as
        // requested, so a later call tries again.
        if (!cache || width() <= 2 * handleWidth || n <= 0) return;
        const ClosedRange window = strip_.window();
        const QString key = tileRequestKey(window, n);
        // refresh() calls this very often, during drags too; an unchanged window and tile count
        // from the same cache ends here.
        if (cache == requestedFrom_ && key == requested_) return;
        requestedFrom_ = cache;
        requested_ = key;
        // The second argument is half of one tile's share of the window: 100 s over 10 tiles gives
        // 5 s.
        cache->request(tileTimes(window, n), (window.upper - window.lower) / n * 0.5);
    }

    // Painting, clicking and the tooltip all ask this one method, so the button cannot be hit
    // while hidden. It stays away while trimming or dragging, where it would get in the way of the
    // grips.
    std::optional<QRectF> addButton() const {
        const auto& in = strip_.inputs_;
        if (!in.clipActions || strip_.original_ || strip_.dragMode_) return std::nullopt;
        const double xIn = xOfTime(in.range.lower), xOut = xOfTime(in.range.upper);
        if (!addButtonFits(xIn, xOut, stripWidth(), strip_.hoverX_)) return std::nullopt;
        return addButtonRect(xOut, stripWidth());
    }

    std::optional<size_t> markerAt(QPointF p) const {
        const auto& used = strip_.inputs_.used;
        // Where markers overlap, the first in the list wins. Uses without a place in the current
        // window are passed over.
        for (size_t i = 0; i < used.size(); ++i) {
            if (auto place = usedMarkerPlace(used[i].range, strip_.window(), stripWidth())) {
                if (QRectF(place->x, markerTop, place->width, markerHeight).contains(p)) return i;
            }
        }
        return std::nullopt;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin becomes the filmstrip's top left, matching local().
        painter.translate(handleWidth, topRoom);
        const auto& in = strip_.inputs_;
        const ClosedRange window = strip_.window();
        const double w = stripWidth(), h = strip_.stripHeight();
        const double xIn = xOfTime(in.range.lower), xOut = xOfTime(in.range.upper);

        paintTiles(painter, window, w, h);
        paintSpeed(painter, window, w, h);
        // Painted after tiles and speed so that both are dimmed outside the clip. The clamps
        // handle edges outside the window: on a strip 500 wide, an In at -40 shades nothing and an
        // In at 600 shades everything.
        painter.fillRect(QRectF(0, 0, std::clamp(xIn, 0.0, w), h), QColor(0, 0, 0, 140));
        const double after = std::clamp(xOut, 0.0, w);
        painter.fillRect(QRectF(after, 0, w - after, h), QColor(0, 0, 0, 140));

        const double line = strip_.original_ ? 3 : 2;
        painter.setPen(QPen(trimYellow(), line));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen, so the stroke's outer edge falls on the clip's edges: a pen of 2
        // starts its rectangle at xIn + 1.
        painter.drawRoundedRect(QRectF(xIn + line / 2, line / 2, std::max(xOut - xIn, 2.0) - line, h - line),
                                3, 3);
        // The grips lie outside the clip, the left one ending at In and the right one starting at
        // Out, so they cover no picture the clip contains.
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
        // A playhead outside the window is left out instead of being pinned to an end. The wider
        // dark bar below keeps the white line visible on bright pictures.
        if (in.playhead && window.lower <= *in.playhead && *in.playhead <= window.upper) {
            const double x = xOfTime(*in.playhead);
            painter.fillRect(QRectF(x - 1.5, -4, 3, h + 8), QColor(0, 0, 0, 110));
            painter.fillRect(QRectF(x - 1, -4, 2, h + 8), Qt::white);
        }
        // The length label shows throughout trim mode and while a grip is dragged, but not for a
        // mere scrub.
        const bool gripDrag = strip_.dragMode_ && *strip_.dragMode_ != DragMode::scrub;
        if (strip_.original_ || gripDrag) {
            QFont font = painter.font();
            font.setPixelSize(11);
            font.setBold(true);
            painter.setFont(font);
            const QString text = clockText(in.range.upper - in.range.lower, true);
            // Adds 6 of padding on each side of the text.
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
        // These must be the same times requestTiles() asked for, because each one is the key for
        // its picture here.
        const auto times = tileTimes(window, n);
        const auto& cache = strip_.inputs_.filmstrip;
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, w, h), 5, 5);
        painter.save();
        painter.setClipPath(clip);
        painter.fillRect(QRectF(0, 0, w, h), QColor(30, 30, 30));
        for (int j = 0; j < n; ++j) {
            const QRectF tile(w * j / n, 0, w / n, h);
            // Only looks up pictures; one that has not arrived gets a faint placeholder, and the
            // cache's imagesChanged signal repaints the strip later.
            const QImage picture = cache ? cache->image(times[static_cast<size_t>(j)]) : QImage();
            if (picture.isNull()) {
                painter.fillRect(tile.adjusted(0.5, 0, -0.5, 0), QColor(255, 255, 255, 15));
                continue;
            }
            // Aspect fill, cut at the tile's edges.
            const QSizeF size = QSizeF(picture.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
            // A 160 by 90 picture in an 80 by 60 tile grows to about 106.7 by 60, so about 13.3 is
            // cut from each side.
            const QRectF target(tile.center().x() - size.width() / 2, tile.center().y() - size.height() / 2,
                                size.width(), size.height());
            // The saved state undoes this tile's clip before the next one; intersecting keeps the
            // strip's rounded corners in force.
            painter.save();
            painter.setClipRect(tile, Qt::IntersectClip);
            painter.drawImage(target, picture);
            painter.restore();
        }
        painter.restore();
    }

    void paintSpeed(QPainter& painter, ClosedRange window, double w, double h) {
        const auto& in = strip_.inputs_;
        // Stays 0 when the ride or its series is absent, and speedY() receives that as the top
        // speed.
        const double top = in.ride && in.ride->series() ? in.ride->series()->maxSpeed() : 0;
        QPainterPath path;
        std::optional<int64_t> segment;
        for (const auto& sample : in.speed) {
            if (sample.time < window.lower || sample.time > window.upper) continue;
            const QPointF p(xOf(sample.time, window, w), speedY(sample.speed, top, h));
            // The first sample finds the optional empty and so starts a new line. Later a change
            // of segment lifts the pen, so no line is drawn across the gap between two recorded
            // segments.
            if (segment == sample.segment) {
                path.lineTo(p);
            } else {
                path.moveTo(p);
            }
            segment = sample.segment;
        }
        // The same path is stroked twice, dark and wide below light and thin, to stay readable on
        // any picture.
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
        // The rounded and the plain rectangle overlap; the default odd-even rule would leave a
        // hole there, while the winding rule fills their union.
        path.setFillRule(Qt::WindingFill);
        painter.fillPath(path.simplified(), trimYellow());
        painter.setPen(QPen(QColor(0, 0, 0, 178), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = r.center();
        // Mirrors the arrow, so the left grip points left and the right grip points right, away
        // from the clip.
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
        // At least 14 wide, so a single digit still gets a proper pill shape of 12 in height.
        const double badge = std::max(QFontMetricsF(font).horizontalAdvance(number) + 8, 14.0);
        const QColor accent = palette().color(QPalette::Highlight);
        painter.setPen(Qt::NoPen);
        QColor bar = accent;
        bar.setAlphaF(0.75f);
        painter.setBrush(bar);
        // The bar covers what the badge leaves: a place 50 wide with a badge of 14 gets a bar of
        // 36, and a place narrower than its badge shows the number alone.
        if (place.width > badge)
            painter.drawRoundedRect(QRectF(place.x + badge, markerTop + 4, place.width - badge, 4), 2, 2);
        painter.setBrush(accent);
        const QRectF box(place.x, markerTop, badge, markerHeight);
        painter.drawRoundedRect(box, markerHeight / 2, markerHeight / 2);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, number);
    }

    // The Add button is tried first, then the markers, and only then does a drag begin. The first
    // two return before pressX_ is set, so moving the pointer afterwards neither scrubs nor trims.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const QPointF p = local(event->position());
        if (auto button = addButton(); button && button->contains(p)) {
            if (strip_.inputs_.clipActions && strip_.inputs_.clipActions->add)
                strip_.inputs_.clipActions->add();
            return;
        }
        if (auto marker = markerAt(p)) {
            if (strip_.callbacks_.onUsedTap) strip_.callbacks_.onUsedTap(strip_.inputs_.used[*marker].id);
            return;
        }
        pressX_ = p.x();
        // Starting and current position are the same here, so a plain click already scrubs to its
        // time, and the grip or scrub decision is made at the press.
        strip_.dragChanged(*pressX_, p.x());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPointF p = local(event->position());
        if (pressX_ && (event->buttons() & Qt::LeftButton)) {
            strip_.dragChanged(*pressX_, p.x());
            return;
        }
        // The hover area takes in the grips and a band of one grip's width above the filmstrip.
        // The result decides whether addButton() offers its button.
        const bool over =
            p.x() >= -handleWidth && p.x() <= stripWidth() + handleWidth && p.y() >= -handleWidth;
        strip_.hoverX_ = over ? std::optional<double>(p.x()) : std::nullopt;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release counts only after a press that began a drag, which keeps dragEnded() paired
        // with dragChanged().
        if (event->button() != Qt::LeftButton || !pressX_) return;
        pressX_.reset();
        strip_.dragEnded();
    }
    void leaveEvent(QEvent*) override {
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
        // The function is copied into the entry because setInputs() may replace the inputs while
        // the menu is open.
        menu->addAction(QStringLiteral("Add Clip to Timeline"), this, [add = actions->add] {
            if (add) add();
        });
        // The entry needs both the action and a clip number for its label; the next one follows
        // the same rule.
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
        // In contrast to the copied actions, this reads the range when chosen, so it fits the clip
        // as it is by then.
        menu->addAction(QStringLiteral("Zoom to Clip"), this,
                        [this] { strip_.viewport().fit(strip_.inputs_.range, strip_.duration()); });
        QAction* clear = menu->addAction(QStringLiteral("Clear In and Out"), this, [this] {
            // Clearing sets the full ride through setRange(), so the host hears of it like any
            // other trim.
            strip_.setRange({0, strip_.duration()});
        });
        clear->setEnabled(!isWholeRide(strip_.inputs_.range, strip_.duration()));
        menu->popup(event->globalPos());
    }
    bool event(QEvent* event) override {
        // The text depends on what lies under the pointer, so it is worked out here on each
        // request instead of with setToolTip().
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QPointF p = local(help->pos());
            QString text;
            if (auto button = addButton(); button && button->contains(p)) {
                // Reading clipActions needs no check, since addButton() returns nothing without
                // it.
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
            return true;
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // A new size can change the number of tiles and with it their times.
        requestTiles();
    }

  private:
    TrimStrip& strip_;
    // Where the left press began, in local() coordinates; set only while a drag is under way.
    std::optional<double> pressX_;
    // Turns null when the cache is destroyed, so a new cache at the same address is not mistaken
    // for the one already asked.
    QPointer<FilmstripCache> requestedFrom_;
    QString requested_;
};

// Time labels, and while zoomed a scroll track whose drag pans the strip.
class TrimStrip::Ruler final : public QWidget {
  public:
    explicit Ruler(TrimStrip& strip) : QWidget(&strip), strip_(strip) {
        setFixedHeight(static_cast<int>(rulerHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void refreshCursor() {
        // With the whole ride on show there is nothing to scroll, so the hand cursor and the hint
        // appear only while zoomed.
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
        // Ticks half a second apart need tenths, or neighbours such as 1.0 and 1.5 would read
        // alike.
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
            // The thumb is the window's share of the ride, never under 4 wide: 200 to 300 s of a
            // 1000 s ride on a track of 500 starts at 100 and is 50 wide.
            painter.drawRoundedRect(QRectF(w * window.lower / d, 15, std::max(w * l / d, 4.0), 3), 1.5, 1.5);
        }
    }
    void mousePressEvent(QMouseEvent* event) override { pressX_ = event->position().x(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressX_ || !(event->buttons() & Qt::LeftButton)) return;
        const double dx = event->position().x() - *pressX_;
        // A press that trembles by less than 2 does not start a pan. Once begun, small distances
        // count as well, so the strip can be dragged back to where it started.
        if (!strip_.panStart_ && std::abs(dx) < 2) return;
        strip_.panChanged(dx);
        refreshCursor();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        pressX_.reset();
        // Clearing the start makes the next pan measure from wherever the window is by then.
        strip_.panStart_.reset();
        refreshCursor();
    }

  private:
    TrimStrip& strip_;
    std::optional<double> pressX_;
};

TrimStrip::TrimStrip(TrimViewport* viewport, bool startZoomed, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), viewport_(viewport), startZoomed_(startZoomed) {
    // A strip without a shared viewport makes its own. This precedes the connect below, as
    // viewport() needs one of the two.
    if (!viewport_) ownViewport_ = new TrimViewport(this);
    connect(&this->viewport(), &TrimViewport::changed, this, &TrimStrip::refresh);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, static_cast<int>(bottomRoom));
    row->setSpacing(10);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    filmstrip_ = new Filmstrip(*this);
    filmstrip_->setObjectName(QStringLiteral("filmstrip"));
    ruler_ = new Ruler(*this);
    ruler_->setObjectName(QStringLiteral("ruler"));
    // Lanes that do not fit scroll; the bar sits in the right grip's column so the
    // lanes stay under the filmstrip's times.
    lanesBox_ = new QScrollArea(this);
    lanesBox_->setFrameShape(QFrame::NoFrame);
    lanesBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lanesBox_->setVerticalScrollBar(new NarrowScrollBar);
    lanesBox_->setWidgetResizable(true);
    auto* lanesContent = new QWidget;
    lanesLayout_ = new QVBoxLayout(lanesContent);
    lanesLayout_->setContentsMargins(static_cast<int>(handleWidth), 3, static_cast<int>(handleWidth), 0);
    lanesView_ = new DataLanesView(lanesContent);
    // Scrubbing on the lanes goes straight to the host and sets no dragMode_, so the strip may
    // still turn the page as the playhead moves.
    lanesView_->setOnScrub([this](double t) {
        if (callbacks_.onScrub) callbacks_.onScrub(t);
    });
    lanesLayout_->addWidget(lanesView_);
    lanesBox_->setWidget(lanesContent);
    column->addWidget(filmstrip_);
    column->addWidget(ruler_);
    column->addWidget(lanesBox_);
    column->addStretch(1);
    row->addLayout(column, 1);

    auto* buttons = new QWidget(this);
    buttons->setFixedWidth(static_cast<int>(buttonColumnWidth));
    auto* buttonLayout = new QVBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, static_cast<int>(topRoom), 0, 0);
    buttonLayout->setSpacing(6);
    auto makeButton = [&](const QString& text, const QString& icon, const QString& help) {
        auto* button = new QPushButton(QIcon::fromTheme(icon), text, buttons);
        button->setToolTip(help);
        // Clicking a button leaves the keyboard focus, and with it keys such as Return and Esc,
        // where it was.
        button->setFocusPolicy(Qt::NoFocus);
        buttonLayout->addWidget(button);
        return button;
    };
    trimButton_ =
        makeButton(QStringLiteral("Trim"), QStringLiteral("edit-cut"),
                   QStringLiteral("Trim the clip (Ctrl+T) — or just drag either end of the yellow frame"));
    zoomButton_ = makeButton(QStringLiteral("Zoom"), QStringLiteral("zoom-in"),
                             QStringLiteral("Zoom in around the clip for fine trimming"));
    keepButton_ = makeButton(QStringLiteral("Trim"), QString(), QStringLiteral("Keep this trim (Return)"));
    applyYellowButtonStyle(keepButton_);
    cancelButton_ =
        makeButton(QStringLiteral("Cancel"), QString(), QStringLiteral("Put the clip back how it was (Esc)"));
    buttonLayout->addStretch(1);
    row->addWidget(buttons, 0, Qt::AlignTop);
    connect(trimButton_, &QPushButton::clicked, this, &TrimStrip::begin);
    connect(zoomButton_, &QPushButton::clicked, this, &TrimStrip::toggleZoom);
    connect(keepButton_, &QPushButton::clicked, this, &TrimStrip::keep);
    connect(cancelButton_, &QPushButton::clicked, this, &TrimStrip::cancel);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needs every child made above, and gives the strip its first height and set of buttons.
    refresh();
}

EditingMode TrimStrip::trimMode() {
    // The returned functions hold a bare pointer to this strip, so it has to outlive the mode.
    return {[this] { return isTrimming(); }, [this] { keep(); }, [this] { cancel(); }};
}

TrimViewport& TrimStrip::viewport() const {
    return viewport_ ? *viewport_ : *ownViewport_;
}

double TrimStrip::duration() const {
    // Zero without a ride; callers use that as "nothing to show".
    return inputs_.ride ? inputs_.ride->duration() : 0;
}

ClosedRange TrimStrip::window() const {
    // A grip drag freezes the window it started with. If the window moved under the pointer, the
    // same x would mean another time and the grip would run away.
    return dragWindow_ ? *dragWindow_ : viewport().window(duration());
}

double TrimStrip::filmstripWidth() const {
    return filmstrip_->stripWidth();
}

double TrimStrip::stripHeight() const {
    return TrimGeometry::stripHeight(inputs_.fillHeight, !inputs_.laneKinds.empty());
}

void TrimStrip::setInputs(Inputs inputs) {
    // Taken before the move below replaces it, since only a playhead that really changed may turn
    // the page.
    const std::optional<double> oldPlayhead = inputs_.playhead;
    inputs_ = std::move(inputs);
    if (inputs_.filmstrip) {
        // The same cache comes in with many calls; the unique connection keeps a single link
        // instead of adding one each time. Qt supports this for member functions, not for lambdas.
        connect(inputs_.filmstrip, &FilmstripCache::imagesChanged, filmstrip_, qOverload<>(&QWidget::update),
                Qt::UniqueConnection);
    }
    // A moving playhead turns the page, unless a drag on the filmstrip holds it.
    if (shownOnce_ && inputs_.playhead && inputs_.playhead != oldPlayhead && !dragMode_ && !dragWindow_) {
        viewport().reveal(*inputs_.playhead, duration());
    }
    refresh();
}

// The light path for playback: it repaints the lanes' playhead and the filmstrip without the
// layout work of refresh(). Only when reveal() changes the viewport does its signal bring a full
// refresh().
void TrimStrip::setPlayhead(std::optional<double> playhead) {
    if (playhead == inputs_.playhead) return;
    // Stored before reveal(), because the refresh() it may set off hands this value to the lanes.
    inputs_.playhead = playhead;
    if (shownOnce_ && playhead && !dragMode_ && !dragWindow_) viewport().reveal(*playhead, duration());
    if (!inputs_.laneKinds.empty()) lanesView_->setPlayhead(playhead, window());
    filmstrip_->update();
}

void TrimStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The opening zoom and the start argument apply to the first show alone; hiding and showing
    // the strip again keeps the user's zoom.
    if (shownOnce_) return;
    shownOnce_ = true;
    if (startZoomed_ && !viewport().span()) viewport().fit(inputs_.range, duration());
    if (QApplication::arguments().contains(QStringLiteral("--trim"))) begin();
}

// Brings everything shown in line with inputs_, the viewport and the trim state. Heights are set
// before tiles are requested, since the number of tiles depends on the height.
void TrimStrip::refresh() {
    const double strip = stripHeight();
    filmstrip_->setFixedHeight(static_cast<int>(std::ceil(topRoom + strip)));
    const bool lanes = !inputs_.laneKinds.empty();
    lanesBox_->setVisible(lanes);
    int lanesHeight = 0;
    if (lanes) {
        // The box fills what the panel leaves; lanes below their least height scroll in it.
        std::optional<double> room, height;
        if (inputs_.fillHeight) {
            // room is the height the box may take and height is what the lanes need. With a
            // fillHeight of 300, a least shown height of 100 and a minimum of 260, room is 216 and
            // height is 260.
            room = std::max(DataLaneLayout::leastShownHeight(inputs_.laneKinds), *inputs_.fillHeight - 84);
            height = std::max(DataLaneLayout::minimumHeight(inputs_.laneKinds), *room);
        }
        lanesView_->setInputs({.kinds = inputs_.laneKinds,
                               .lanes = inputs_.lanes,
                               .loading = inputs_.lanesLoading,
                               .window = window(),
                               .clip = inputs_.range,
                               .playhead = inputs_.playhead,
                               .accent = inputs_.laneAccent,
                               .height = height});
        lanesView_->setFixedHeight(lanesView_->sizeHint().height());
        const int content = 3 + lanesView_->height();
        // Only a limited room can make the lanes scroll. Continuing the example, lanes 260 high
        // make a content of 263 against 219, so the bar appears and the box stays at 219.
        const bool scrolls = room && content > static_cast<int>(std::ceil(3 + *room));
        lanesBox_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // The bar takes its width from the content, so the right margin gives up the same amount
        // and the lanes keep the filmstrip's width and times.
        lanesLayout_->setContentsMargins(static_cast<int>(handleWidth), 3,
                                         static_cast<int>(handleWidth - (scrolls ? lanesBarWidth : 0)), 0);
        lanesHeight = scrolls ? static_cast<int>(std::ceil(3 + *room)) : content;
        lanesBox_->setFixedHeight(lanesHeight);
    }
    // Filmstrip, ruler and lanes at their own heights, with the room above and below.
    setFixedHeight(static_cast<int>(std::ceil(topRoom + strip + 3 + rulerHeight + bottomRoom)) + lanesHeight);
    ruler_->refreshCursor();
    updateButtons();
    filmstrip_->update();
    filmstrip_->requestTiles();
    ruler_->update();
}

void TrimStrip::updateButtons() {
    const bool trimming = original_.has_value();
    trimButton_->setVisible(!trimming);
    // With a viewport passed in, zooming belongs to whoever shares it, so the strip's own Zoom
    // button stays hidden.
    zoomButton_->setVisible(!trimming && !viewport_);
    const bool zoomed = viewport().span().has_value();
    zoomButton_->setText(zoomed ? QStringLiteral("Whole ride") : QStringLiteral("Zoom"));
    zoomButton_->setIcon(QIcon::fromTheme(zoomed ? QStringLiteral("zoom-out") : QStringLiteral("zoom-in")));
    zoomButton_->setToolTip(zoomed ? QStringLiteral("Show the whole ride")
                                   : QStringLiteral("Zoom in around the clip for fine trimming"));
    keepButton_->setVisible(trimming);
    cancelButton_->setVisible(trimming);
}

void TrimStrip::setRange(ClosedRange range) {
    // The strip's own copy changes first, so dragChanged() can read the new edge right after this
    // call, whatever the host does with it.
    inputs_.range = range;
    if (callbacks_.setRange) callbacks_.setRange(range);
    refresh();
}

void TrimStrip::dragChanged(double startX, double x) {
    const double w = filmstripWidth();
    // The first call of a drag chooses between In, Out and scrub from the press position; the
    // choice then holds until dragEnded(), even when the grips meet or pass the pointer.
    if (!dragMode_) {
        const double xIn = xOf(inputs_.range.lower, window(), w),
                     xOut = xOf(inputs_.range.upper, window(), w);
        dragMode_ = TrimGeometry::dragMode(startX, xIn, xOut);
        if (*dragMode_ != DragMode::scrub) {
            dragWindow_ = window();
            // Taking hold of a grip enters trim mode, which outlasts the drag. A range already
            // saved is kept, so cancel() undoes all drags since trimming began and not just the
            // last.
            if (!original_) original_ = inputs_.range;
            if (callbacks_.onHandleDrag) callbacks_.onHandleDrag(true);
        }
    }
    const double t = timeAt(x, window(), w);
    double target = t;
    switch (*dragMode_) {
    case DragMode::start:
        setRange(withIn(inputs_.range, t));
        // Read back from the stored range, because withIn() may return another edge than the
        // pointer's time; the preview then shows the frame really chosen. The Out case does
        // likewise.
        target = inputs_.range.lower;
        break;
    case DragMode::end:
        setRange(withOut(inputs_.range, t, duration()));
        target = inputs_.range.upper;
        break;
    case DragMode::scrub:
        break;
    }
    if (callbacks_.onScrub) callbacks_.onScrub(target);
    refresh();
}

void TrimStrip::dragEnded() {
    // Checked before dragMode_ is cleared, so the host gets a false for the true it was sent, and
    // nothing for a scrub.
    if (dragMode_ && *dragMode_ != DragMode::scrub && callbacks_.onHandleDrag) callbacks_.onHandleDrag(false);
    dragMode_.reset();
    // Releases the frozen window, so refresh() shows the viewport's current one.
    dragWindow_.reset();
    refresh();
}

// Takes the whole distance since the press, not a step, and measures from the saved start, so
// rounding does not add up. A span of 100 s on a strip of 500, dragged right by 50 from a start of
// 200, moves to 190; the limits are 0 and the duration less the span.
void TrimStrip::panChanged(double dx) {
    TrimViewport& v = viewport();
    if (!v.span()) return;
    if (!panStart_) panStart_ = v.start();
    const double span = *v.span();
    v.setStart(
        std::min(duration() - span, std::max(*panStart_ - span * dx / std::max(filmstripWidth(), 1.0), 0.0)));
}

// Here `a` is the pointer's place across the window from 0 to 1, and `m` the magnification since
// the gesture began. At the first call the span and the time under the pointer are saved: with 100
// to 200 s on show and a = 0.25 the anchor is 125 s, and m = 2 gives a span of 50 s.
void TrimStrip::pinch(double a, double m) {
    TrimViewport& v = viewport();
    const ClosedRange w = window();
    if (!pinchStart_)
        pinchStart_ = PinchStart{v.span().value_or(duration()), w.lower + a * (w.upper - w.lower)};
    // A magnification of zero or less has no meaningful span and is skipped.
    if (m > 0) v.setSpan(pinchStart_->span / m, pinchStart_->anchor, duration());
}

// Ctrl and the wheel stand in for a pinch: each notch zooms by about 1.2 about the pointer.
void TrimStrip::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // A plain wheel turn is left to the parents, so a surrounding scroll area still works.
        event->ignore();
        return;
    }
    const double columnWidth = std::max(filmstrip_->width(), 1);
    // Qt reports 120 for a usual notch, so one notch gives 1.2 and one the other way 1/1.2; finer
    // wheels zoom by a matching fraction.
    pinch(std::clamp(event->position().x() / columnWidth, 0.0, 1.0),
          std::pow(1.2, event->angleDelta().y() / 120.0));
    // Each wheel event is a complete pinch of its own, so the next one starts from the span this
    // one left.
    pinchEnded();
    event->accept();
}

bool TrimStrip::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Each gesture event carries only its own change, so the factors are multiplied up:
            // two events of 0.1 make 1.1 × 1.1 = 1.21.
            pinchScale_ *= 1 + gesture->value();
            const double columnWidth = std::max(filmstrip_->width(), 1);
            pinch(std::clamp(gesture->position().x() / columnWidth, 0.0, 1.0), pinchScale_);
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture) {
            // Back to 1 for the next gesture, which would otherwise begin with this one's
            // magnification.
            pinchScale_ = 1;
            pinchEnded();
            return true;
        }
    }
    return QWidget::event(event);
}

void TrimStrip::toggleZoom() {
    if (!viewport().span()) {
        viewport().fit(inputs_.range, duration());
    } else {
        viewport().setSpanValue(std::nullopt);
    }
}

void TrimStrip::begin() {
    // Saves the range that cancel() puts back.
    original_ = inputs_.range;
    // Zooms in by itself only when the whole ride is on show and the clip is under 15 percent of
    // it: in a 600 s ride, a clip shorter than 90 s. A zoom the user chose is left as it is.
    if (!viewport().span() && inputs_.range.upper - inputs_.range.lower < 0.15 * duration()) {
        viewport().fit(inputs_.range, duration());
    }
    refresh();
}

// The range has already reached the host with each drag step, so keeping it just forgets the saved
// one and sends the preview to the clip's start.
void TrimStrip::keep() {
    original_.reset();
    if (callbacks_.onScrub) callbacks_.onScrub(inputs_.range.lower);
    refresh();
}

void TrimStrip::cancel() {
    // Goes through setRange(), so the host gets the old range back too. Without a saved range
    // nothing changes.
    if (original_) setRange(*original_);
    original_.reset();
    refresh();
}

} // namespace vexa::app
