/*
 * Paints a text too long for the field cut with an ellipsis while the field lacks focus, and
 * otherwise leaves painting to QLineEdit. Painting and tooltip share the test `textIsTooLong`:
 * painting adds the focus condition, while the tooltip goes by the test alone and is renewed as
 * the text or the size changes.
 */
#include "app/Style/ElidingLineEdit.h"

#include "app/Style/EntryText.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace vexa::app {

ElidingLineEdit::ElidingLineEdit(QWidget* parent) : QLineEdit(parent) {
    // `textChanged` also comes for text set by code, which `textEdited` would miss.
    connect(this, &QLineEdit::textChanged, this, &ElidingLineEdit::updateToolTip);
}

QRect ElidingLineEdit::textRect() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // QLineEdit keeps 2 px beside its text and 1 px above and below.
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
        .marginsRemoved(textMargins())
        .adjusted(2, 1, -2, -1);
}

bool ElidingLineEdit::textIsTooLong() const {
    const int room = textRect().width();
    // `paintEvent` elides the same `shownStart` result, so the test and the drawing measure one
    // string.
    return fontMetrics().horizontalAdvance(shownStart(text(), room, fontMetrics())) > room;
}

bool ElidingLineEdit::isElided() const {
    return !hasFocus() && textIsTooLong();
}

void ElidingLineEdit::paintEvent(QPaintEvent* event) {
    if (!isElided()) return QLineEdit::paintEvent(event);
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The base class paints nothing on this path, so the style draws the frame first, under the
    // text.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect room = textRect();
    painter.setClipRect(room);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(shownStart(text(), room.width(), fontMetrics()), Qt::ElideRight,
                                              room.width()));
}

void ElidingLineEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    updateToolTip();
}

void ElidingLineEdit::updateToolTip() {
    setToolTip(textIsTooLong() ? text() : QString());
}

} // namespace vexa::app
