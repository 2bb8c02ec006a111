/*
 * Moves the handle under a left press that misses it, then passes the press to QSlider so that
 * dragging starts from there. A press on the handle skips the move, so the value doesn't jump when
 * it is merely grabbed.
 */
#include "app/Preview/JumpSlider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace vexa::app {

JumpSlider::JumpSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

void JumpSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const QPoint at = event->position().toPoint();
        if (!handle.contains(at)) {
            const QRect groove =
                style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
            const bool across = orientation() == Qt::Horizontal;
            const int length = across ? handle.width() : handle.height();
            const int start = across ? groove.x() : groove.y();
            // The handle's leading edge travels the groove less the handle's own length.
            const int span = (across ? groove.width() : groove.height()) - length;
            // Half the length is taken off to centre the handle on the pointer: with a groove of
            // 210 from 0 and a handle of 10, a click at 105 gives 100 of 200, the middle value.
            const int position = (across ? at.x() : at.y()) - start - length / 2;
            setSliderPosition(
                QStyle::sliderValueFromPosition(minimum(), maximum(), position, span, option.upsideDown));
        }
    }
    // The handle now lies under the pointer: the press takes it and a drag carries on.
    QSlider::mousePressEvent(event);
}

} // namespace vexa::app
