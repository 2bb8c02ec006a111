/*
 * Paints a combo box whose chosen entry is cut with an ellipsis to the room the style leaves for
 * it. `textRect` measures that room for both the painting and the tooltip test, so the two agree
 * on when an entry is too long.
 */
#include "app/Style/ElidingComboBox.h"

#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

namespace vexa::app {

ElidingComboBox::ElidingComboBox(int shortest, QWidget* parent) : QComboBox(parent) {
    // Under this policy the size hint follows the minimum contents length, not the longest entry.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(shortest);
}

QRect ElidingComboBox::textRect() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The style draws the text 1 px in from each side, after the entry's icon.
    if (!option.currentIcon.isNull()) field.setLeft(field.left() + option.iconSize.width() + 4);
    return field.adjusted(1, 0, -1, 0);
}

bool ElidingComboBox::isElided() const {
    return fontMetrics().horizontalAdvance(currentText()) > textRect().width();
}

bool ElidingComboBox::event(QEvent* event) {
    // A tooltip set on the box itself wins over the entry's text.
    if (event->type() != QEvent::ToolTip || !toolTip().isEmpty()) return QComboBox::event(event);
    if (isElided())
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), currentText(), this);
    else
        QToolTip::hideText();
    return true;
}

void ElidingComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Just the option's copy is shortened; `currentText()` stays whole for `isElided` and the
    // tooltip.
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, textRect().width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace vexa::app
