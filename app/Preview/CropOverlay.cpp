/*
 * Turns drags, Ctrl+wheel and pinches over the picture into new framings for the lane under the
 * pointer, and paints the lanes' outlines. Lane rectangles are in render coordinates and events in
 * view coordinates; scale() is the factor between them. A drag or pinch saves the lane's id and
 * framing at its start and works out each report from these, so framings that arrive through
 * setLanes() meanwhile aren't counted twice.
 */
#include "app/Preview/CropOverlay.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vexa::app {

namespace {
QRectF toQt(const image::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}
} // namespace

CropOverlay::CropOverlay(FramingChange onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::OpenHandCursor);
}

void CropOverlay::setLanes(QSizeF renderSize, std::vector<CropLane> lanes) {
    renderSize_ = renderSize;
    lanes_ = std::move(lanes);
    update();
}

// View pixels per render unit: a view 960 wide over a render 1920 wide gives 0.5. The factor
// serves both axes, so the widget must keep the render's proportions. The floor of 1 prevents
// division by zero before a size is set.
double CropOverlay::scale() const {
    return width() / std::max(renderSize_.width(), 1.0);
}

// Where lanes overlap, the first in the list wins.
std::optional<int> CropOverlay::laneAt(QPointF point, double k) const {
    const QPointF p = point / k;
    for (const auto& lane : lanes_) {
        if (toQt(lane.geometry.rect).contains(p)) return lane.id;
    }
    if (lanes_.size() == 1) return lanes_.front().id;
    return std::nullopt;
}

// The pointer leads into lanes_ and is good only until the next setLanes(), so look the lane up
// again for each event instead of keeping it.
const CropLane* CropOverlay::lane(int id) const {
    const auto found =
        std::find_if(lanes_.begin(), lanes_.end(), [id](const CropLane& l) { return l.id == id; });
    return found == lanes_.end() ? nullptr : &*found;
}

// Zoom 3 magnified by 1.5 would be 4.5 and is held at 4.
Framing CropOverlay::pinched(const Framing& start, double magnification) {
    Framing framing = start;
    framing.zoom = std::min(std::max(start.zoom * magnification, Framing::minZoom), Framing::maxZoom);
    return framing;
}

void CropOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double k = scale();
    for (const auto& lane : lanes_) {
        const QRectF r(lane.geometry.rect.x * k, lane.geometry.rect.y * k, lane.geometry.rect.width * k,
                       lane.geometry.rect.height * k);
        painter.setPen(QPen(QColor(255, 255, 255, 89), 0.5));
        for (double f : {1.0 / 3, 2.0 / 3}) {
            painter.drawLine(QPointF(r.left() + r.width() * f, r.top()),
                             QPointF(r.left() + r.width() * f, r.bottom()));
            painter.drawLine(QPointF(r.left(), r.top() + r.height() * f),
                             QPointF(r.right(), r.top() + r.height() * f));
        }
        QColor border = lane.color;
        // The lane being dragged gets a fully opaque border.
        border.setAlphaF(dragLane_ == lane.id ? 1.0f : 0.7f);
        painter.setPen(QPen(border, 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the border stays inside the lane.
        painter.drawRect(r.adjusted(1, 1, -1, -1));
    }
}

void CropOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressPoint_ = event->position();
    dragLane_ = laneAt(pressPoint_, scale());
    const CropLane* l = dragLane_ ? lane(*dragLane_) : nullptr;
    // A press outside the lanes leaves both empty, and the moves that follow do nothing.
    dragStart_ = l ? std::optional<Framing>(l->framing) : std::nullopt;
    setCursor(Qt::ClosedHandCursor);
    update();
}

void CropOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !dragLane_ || !dragStart_) return;
    const CropLane* l = lane(*dragLane_);
    if (!l) return;
    const double k = scale();
    // Dividing by the scale gives render units: 50 view pixels at 0.5 are a move of 100.
    const QPointF moved = (event->position() - pressPoint_) / k;
    // Always from the framing at the start plus the whole translation, never from the last report.
    onChange_(*dragLane_,
              dragStart_->dragged({moved.x(), moved.y()}, l->geometry.sourceSize, l->geometry.rect.size()));
}

void CropOverlay::mouseReleaseEvent(QMouseEvent*) {
    dragLane_.reset();
    dragStart_.reset();
    setCursor(Qt::OpenHandCursor);
    update();
}

// Ctrl and the wheel stand in for a pinch: each event is a pinch of its own.
void CropOverlay::wheelEvent(QWheelEvent* event) {
    // A plain wheel turn isn't used here; ignoring it passes it on to the parent.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    const auto id = laneAt(event->position(), scale());
    const CropLane* l = id ? lane(*id) : nullptr;
    // One notch of a usual wheel is 120, a factor of 1.1; a notch back divides by 1.1, and a
    // purely sideways turn gives 1.
    if (l) onChange_(*id, pinched(l->framing, std::pow(1.1, event->angleDelta().y() / 120.0)));
    event->accept();
}

bool CropOverlay::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The first zoom event starts the pinch and fixes its lane, so fingers drifting over
            // another lane don't switch it.
            if (!pinchLane_) {
                pinchLane_ = laneAt(gesture->position(), scale());
                const CropLane* l = pinchLane_ ? lane(*pinchLane_) : nullptr;
                pinchStart_ = l ? std::optional<Framing>(l->framing) : std::nullopt;
                pinchScale_ = 1;
            }
            // Each event brings only its own increment, so they multiply up: two of 0.1 make 1.21.
            pinchScale_ *= 1 + gesture->value();
            if (pinchLane_ && pinchStart_) onChange_(*pinchLane_, pinched(*pinchStart_, pinchScale_));
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture) {
            // Clearing the lane makes the next zoom event start a new pinch, which also resets the
            // scale.
            pinchLane_.reset();
            pinchStart_.reset();
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace vexa::app
