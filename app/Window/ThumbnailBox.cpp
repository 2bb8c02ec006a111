/*
 * Draws a picture cropped to fill a small rounded box. setImage does the scaling and keeps the
 * result as a pixmap, so that paintEvent only has to clip and draw it, or fill the box with a
 * faint colour while there is none.
 */
#include "app/Window/ThumbnailBox.h"

#include <QPainter>
#include <QPainterPath>

namespace vexa::app {

ThumbnailBox::ThumbnailBox(QWidget* parent) : QWidget(parent) {
    setFixedSize(boxSize);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ThumbnailBox::setImage(const QImage& image) {
    if (image == image_) return;
    image_ = image;
    // Dropped first, so that a null image brings the grey box back.
    scaled_ = QPixmap();
    if (!image_.isNull()) {
        // Scaled once per picture, to fill the box at the screen's pixel ratio.
        const qreal ratio = devicePixelRatioF();
        const QSize target = boxSize * ratio;
        const QImage filled = image_.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Cuts equally from both sides: at ratio 1 a 400×300 image is scaled to 64×48, and the
        // crop starts at y = 6 to keep the middle 36 rows.
        const QRect crop((filled.width() - target.width()) / 2, (filled.height() - target.height()) / 2,
                         target.width(), target.height());
        scaled_ = QPixmap::fromImage(filled.copy(crop));
        scaled_.setDevicePixelRatio(ratio);
    }
    update();
}

void ThumbnailBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), 5, 5);
    painter.setClipPath(rounded);
    if (scaled_.isNull())
        painter.fillRect(rect(), QColor(255, 255, 255, 18));
    else
        painter.drawPixmap(rect(), scaled_);
}

} // namespace vexa::app
