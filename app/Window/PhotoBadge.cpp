/*
 * Paints an icon and a text on a translucent capsule, without child widgets. The size hint and the
 * painting add up the same margins, icon side and gap, so a change to one must be made in the
 * other.
 */
#include "app/Window/PhotoBadge.h"

#include "app/Core/SymbolIcon.h"

#include <QPainter>

namespace vexa::app {

namespace {
constexpr int iconSide = 9;
constexpr int gap = 3;
} // namespace

PhotoBadge::PhotoBadge(const QString& text, const QString& symbol, QWidget* parent)
    : QWidget(parent), text_(text) {
    QFont font = this->font();
    font.setPixelSize(9);
    font.setWeight(QFont::Medium);
    setFont(font);
    setForegroundRole(QPalette::PlaceholderText);
    icon_ = symbolIcon(symbol, palette().color(QPalette::PlaceholderText)).pixmap(iconSide, iconSide);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(text);
}

void PhotoBadge::setText(const QString& text) {
    text_ = text;
    setToolTip(text);
    // The size policy is fixed, so without this the layout would keep the width of the old text.
    updateGeometry();
    update();
}

// A text 20 pixels wide gives 5 + 9 + 3 + 20 + 5 = 42.
QSize PhotoBadge::sizeHint() const {
    return {5 + iconSide + gap + fontMetrics().horizontalAdvance(text_) + 5, fontMetrics().height() + 2};
}

void PhotoBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 18));
    // A radius of half the height makes both ends half circles.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.drawPixmap(5, (height() - iconSide) / 2, icon_);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(rect().adjusted(5 + iconSide + gap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

} // namespace vexa::app
