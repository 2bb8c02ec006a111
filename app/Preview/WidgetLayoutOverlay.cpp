/*
 * Draws slot zones and widget boxes over a picture and turns drags and menu choices into changed
 * copies of the configuration. Placed rectangles are in render units; box() scales them to overlay
 * pixels for painting and hit tests, and centreAfter() converts back. A drag runs through press,
 * move and release: press remembers an index into widgets_, move fills dragging_, offset_ and
 * target_, and release calls drop(), which reports through onChange_ and starts a wait. The stored
 * configuration changes only in setInputs(), so the receiver has to hand the result back there.
 */
#include "app/Preview/WidgetLayoutOverlay.h"

#include "app/Core/QtText.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

namespace vexa::app {

namespace {

// The slot's column and row index these arrays, so both must lie in 0 to 2. Column 2 with row 0
// gives AlignRight and AlignTop.
Qt::Alignment labelAlignment(WidgetSlot slot) {
    const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return horizontal[column(slot)] | vertical[row(slot)];
}
} // namespace

WidgetLayoutOverlay::WidgetLayoutOverlay(OverlayChange onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, Qt sends move events only while a button is held, and the hover highlight
    // would not follow the pointer.
    setMouseTracking(true);
}

void WidgetLayoutOverlay::setInputs(QSizeF renderSize, image::Rect area, std::vector<PlacedWidget> widgets,
                                    OverlayConfig config) {
    // Compared before widgets_ is overwritten. A new size, area or configuration with the same
    // widgets leaves a running drag or wait alone.
    const bool changed = widgets != widgets_;
    renderSize_ = renderSize;
    area_ = area;
    widgets_ = std::move(widgets);
    config_ = std::move(config);
    if (changed) reset();
    update();
}

double WidgetLayoutOverlay::scale() const {
    // Taken from the width alone, so the overlay has to keep the picture's proportions. An overlay
    // 960 wide over a render width of 1920 gives 0.5. The floor of 1 covers a QSizeF not yet set,
    // whose width is -1.
    return width() / std::max(renderSize_.width(), 1.0);
}

QRectF WidgetLayoutOverlay::box(const PlacedWidget& widget) const {
    const double k = scale();
    return {widget.rect.x * k, widget.rect.y * k, widget.rect.width * k, widget.rect.height * k};
}

std::optional<size_t> WidgetLayoutOverlay::widgetAt(QPointF point) const {
    // Goes from last to first because later widgets are painted over earlier ones, so the
    // uppermost box under the point wins. The index is tested before it is decremented, which ends
    // the loop at zero and also handles an empty list.
    for (size_t i = widgets_.size(); i-- > 0;) {
        if (box(widgets_[i]).contains(point)) return i;
    }
    return std::nullopt;
}

// The translation is in overlay pixels and the result in render units. At a scale of 0.5, a box
// centre at 200 moved by 50 gives 250 / 0.5 = 500.
image::Point WidgetLayoutOverlay::centreAfter(const PlacedWidget& widget, QPointF translation) const {
    const QRectF r = box(widget);
    const double k = scale();
    return {(r.center().x() + translation.x()) / k, (r.center().y() + translation.y()) / k};
}

void WidgetLayoutOverlay::reset() {
    dragging_.reset();
    offset_ = {};
    target_.reset();
    waiting_ = false;
    update();
}

bool WidgetLayoutOverlay::drop(WidgetKind kind, image::Point point) {
    std::vector<std::pair<WidgetKind, image::Rect>> shown;
    for (const auto& widget : widgets_)
        shown.emplace_back(widget.kind, widget.rect);
    // A refused drop only clears the drag state, and an accepted one changes config_ only when
    // setInputs() brings it back.
    OverlayConfig copy = config_;
    if (!copy.drop(kind, point, area_, shown)) {
        reset();
        return false;
    }
    // Set before the report, because the receiver may call setInputs() from inside onChange_, and
    // the reset() there must find the wait to clear it. dragging_ and offset_ stay set, which is
    // what keeps the box painted where it was let go.
    waiting_ = true;
    onChange_(copy);
    // Normally the rebuilt widgets arrive first and clear the wait themselves.
    QTimer::singleShot(3000, this, [this] {
        // Since this is the timer's context object, the callback is dropped if the overlay is
        // destroyed first.
        if (waiting_) reset();
    });
    return true;
}

void WidgetLayoutOverlay::paintEvent(QPaintEvent*) {
    const QColor accent = palette().color(QPalette::Highlight);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double k = scale();
    for (WidgetSlot slot : allWidgetSlots) {
        const image::Rect z = zone(slot, area_);
        // Each zone shrinks by 3 pixels a side around its own centre, so neighbours do not touch;
        // 100 pixels become 94. The max() keeps a tiny zone from getting a negative size.
        const QRectF r(z.midX() * k - std::max(z.width * k - 6, 0.0) / 2,
                       z.midY() * k - std::max(z.height * k - 6, 0.0) / 2, std::max(z.width * k - 6, 0.0),
                       std::max(z.height * k - 6, 0.0));
        const bool isTarget = target_ == slot;
        if (isTarget) {
            QColor fill = accent;
            fill.setAlphaF(0.25f);
            painter.setBrush(fill);
            painter.setPen(QPen(accent, 2));
        } else {
            painter.setBrush(Qt::NoBrush);
            QPen dashed(QColor(255, 255, 255, dragging_ ? 115 : 46), 1, Qt::CustomDashLine);
            dashed.setDashPattern({5, 4});
            painter.setPen(dashed);
        }
        painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 8, 8);
        if (dragging_) {
            QFont font = painter.font();
            font.setPixelSize(10);
            font.setWeight(QFont::DemiBold);
            painter.setFont(font);
            const QString title = qText(vexa::title(slot));
            const QSizeF size(QFontMetricsF(font).horizontalAdvance(title) + 12, 16);
            QRectF label(QPointF(), size);
            const Qt::Alignment align = labelAlignment(slot);
            const QRectF inner = r.adjusted(6, 6, -6, -6);
            // The label sits 6 pixels inside the zone, at the edge or corner the slot stands for.
            // An axis with neither edge flag is centred.
            label.moveLeft(align & Qt::AlignLeft    ? inner.left()
                           : align & Qt::AlignRight ? inner.right() - size.width()
                                                    : inner.center().x() - size.width() / 2);
            label.moveTop(align & Qt::AlignTop      ? inner.top()
                          : align & Qt::AlignBottom ? inner.bottom() - size.height()
                                                    : inner.center().y() - size.height() / 2);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 140));
            painter.drawRoundedRect(label, 8, 8);
            painter.setPen(isTarget ? QColor(Qt::white) : QColor(255, 255, 255, 178));
            painter.drawText(label, Qt::AlignCenter, title);
        }
    }
    // The dragged box is drawn last, above the others.
    std::vector<size_t> order(widgets_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Moves the dragged kind to the end and keeps the rest in list order. With no drag, every kind
    // differs from the empty optional, so the order stays as it was.
    std::stable_partition(order.begin(), order.end(),
                          [&](size_t i) { return widgets_[i].kind != dragging_; });
    for (size_t i : order) {
        const PlacedWidget& widget = widgets_[i];
        const bool dragged = dragging_ == widget.kind;
        const bool hovered = !dragged && hovered_ == widget.kind;
        // offset_ is already in overlay pixels, so it is added after box() has scaled the
        // rectangle.
        const QRectF r = box(widget).translated(dragged ? offset_ : QPointF());
        painter.setBrush(QColor(255, 255, 255, dragged ? 46 : hovered ? 26 : 8));
        painter.setPen(dragged ? QPen(accent, 2) : QPen(QColor(255, 255, 255, 217), 1));
        painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
        if (dragged || hovered) {
            QFont font = painter.font();
            font.setPixelSize(11);
            font.setWeight(QFont::DemiBold);
            painter.setFont(font);
            const QString title = qText(vexa::title(widget.kind));
            const QSizeF size(QFontMetricsF(font).horizontalAdvance(title) + 14, 18);
            const QRectF label(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                               size.width(), size.height());
            painter.setPen(Qt::NoPen);
            painter.setBrush(dragged ? accent : QColor(0, 0, 0, 191));
            painter.drawRoundedRect(label, 9, 9);
            painter.setPen(Qt::white);
            painter.drawText(label, Qt::AlignCenter, title);
        }
    }
}

void WidgetLayoutOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A press outside every box leaves this empty, which the move and release handlers take as no
    // drag.
    pressed_ = widgetAt(event->position());
    pressPoint_ = event->position();
}

void WidgetLayoutOverlay::mouseMoveEvent(QMouseEvent* event) {
    // With the left button up, a move only tracks hovering. The tooltip and the repaint depend on
    // the kind changing, so moving about within one box costs only the hit test.
    if (!(event->buttons() & Qt::LeftButton)) {
        const auto over = widgetAt(event->position());
        const std::optional<WidgetKind> kind = over ? std::optional(widgets_[*over].kind) : std::nullopt;
        if (kind != hovered_) {
            hovered_ = kind;
            if (kind)
                setToolTip(qText(vexa::title(*kind)) +
                           tr(" · drag to another spot, or right-click to move or hide it"));
            else
                setToolTip(QString());
            update();
        }
        return;
    }
    if (!pressed_ || waiting_) return;
    const QPointF translation = event->position() - pressPoint_;
    // A drag starts at a distance of 2 pixels, so a plain click moves nothing: (1, 1) is about
    // 1.41 and is ignored, (2, 0) starts it. Once dragging_ is set the distance no longer matters,
    // and the box can be brought back to its start.
    if (!dragging_ && std::hypot(translation.x(), translation.y()) < 2) return;
    const PlacedWidget& widget = widgets_[*pressed_];
    dragging_ = widget.kind;
    offset_ = translation;
    // The target follows the centre of the moved box and not the pointer, as the drop on release
    // does, so the highlighted zone matches the point that is reported.
    target_ = widgetSlotAt(centreAfter(widget, translation), area_);
    update();
}

void WidgetLayoutOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Taken and cleared before the checks, so a left release ends the press even when no drag
    // began or an earlier drop is still waiting.
    const auto pressed = pressed_;
    pressed_.reset();
    if (!pressed || waiting_ || !dragging_) return;
    const PlacedWidget widget = widgets_[*pressed];
    // Uses the release position instead of offset_, so movement since the last move event still
    // counts.
    drop(widget.kind, centreAfter(widget, event->position() - pressPoint_));
}

void WidgetLayoutOverlay::leaveEvent(QEvent*) {
    hovered_.reset();
    update();
}

void WidgetLayoutOverlay::contextMenuEvent(QContextMenuEvent* event) {
    const auto index = widgetAt(event->pos());
    if (!index) return;
    const WidgetKind kind = widgets_[*index].kind;
    // On the heap and not modal: the widget may go while the menu is open,
    // and it then deletes the menu with it.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QMenu* moveTo = menu->addMenu(tr("Move To"));
    for (WidgetSlot slot : allWidgetSlots) {
        // The action captures the kind and not the index, and copies config_ only when triggered.
        // The menu is not modal, so widgets_ and config_ may have been replaced while it was open.
        QAction* action = moveTo->addAction(qText(vexa::title(slot)), this, [this, kind, slot] {
            OverlayConfig copy = config_;
            copy.move(kind, slot);
            onChange_(copy);
        });
        action->setCheckable(true);
        action->setChecked(config_.slot(kind) == slot);
    }
    menu->addAction(tr("Hide %1").arg(qText(vexa::title(kind))), this, [this, kind] {
        OverlayConfig copy = config_;
        copy.widgets.erase(kind);
        onChange_(copy);
    });
    if (config_.hasCustomLayout()) {
        menu->addSeparator();
        menu->addAction(tr("Reset All Positions"), this, [this] {
            OverlayConfig copy = config_;
            copy.layout.clear();
            onChange_(copy);
        });
    }
    menu->popup(event->globalPos());
}

} // namespace vexa::app
