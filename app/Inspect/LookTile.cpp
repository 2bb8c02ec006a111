/*
 * Paints a gallery tile as a fixed-height rounded picture with a one-line name below it. The
 * setters store state and ask for a repaint, and paintEvent draws from that state. heightIn and
 * paintEvent share the picture height and the 3 px gap, so a change to one needs the other.
 */
#include "app/Inspect/LookTile.h"

#include "app/Style/InspectStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace vexa::app {

namespace {
constexpr int pictureHeight = 42;
}

LookTile::LookTile(QString id, QString name, QWidget* parent) : QAbstractButton(parent), id_(std::move(id)) {
    setText(name);
    setAccessibleName(name);
    setToolTip(name);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LookTile::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void LookTile::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

int LookTile::heightIn(const QWidget& widget) {
    // Picture, 3 px gap, one line of caption text and 2 px to spare below it.
    return pictureHeight + 3 + QFontMetrics(InspectStyle::captionFont(&widget)).height() + 2;
}

QSize LookTile::sizeHint() const {
    return {84, heightIn(*this)};
}

void LookTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(1, 1, width() - 2, pictureHeight);
    QPainterPath rounded;
    rounded.addRoundedRect(box, 5, 5);
    painter.save();
    painter.setClipPath(rounded);
    if (image_.isNull()) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.08f);
        painter.fillRect(box, fill);
    } else {
        // Fill the box, cropping what spills over.
        const QSizeF scaled = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // A 180 x 135 thumbnail in an 82 x 42 box becomes 82 x 61.5; centring it cuts 9.75 px from
        // the top and from the bottom.
        QRectF target(QPointF(0, 0), scaled);
        target.moveCenter(box.center());
        painter.drawImage(target, image_);
    }
    // Ends the clipping to the picture box, which would otherwise hide the name.
    painter.restore();
    if (selected_) {
        // The 2 px pen is centred on its path, so the 1 px inset keeps the outline within the
        // picture box.
        painter.setPen(QPen(InspectStyle::accentColor(this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
    }
    painter.setFont(InspectStyle::captionFont(this));
    painter.setPen(selected_ ? palette().color(QPalette::WindowText) : InspectStyle::secondaryColor(this));
    const QRectF nameBox(0, pictureHeight + 3, width(), height() - pictureHeight - 3);
    // A name too wide for the tile ends in an ellipsis; the tooltip still has it in full.
    painter.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, width()));
}

} // namespace vexa::app
