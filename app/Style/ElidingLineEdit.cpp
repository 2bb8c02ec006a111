#include "app/Style/ElidingLineEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace vexa::app {

namespace {

// The text's start when that is wider than `room` already, else the whole: a
// label of thousands of characters is measured and shortened from as much of
// it as shows, not shaped whole on every check and paint. Most characters are
// a pixel wide at least; a start no wider than the room (characters of no
// width) has the whole measured.
QString measured(const QString& text, int room, const QFontMetrics& metrics) {
    const qsizetype enough = std::max(room, 0) + 1;
    if (text.size() <= enough) return text;
    QString start = text.first(enough);
    return metrics.horizontalAdvance(start) > room ? start : text;
}

} // namespace

ElidingLineEdit::ElidingLineEdit(QWidget* parent) : QLineEdit(parent) {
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
    return fontMetrics().horizontalAdvance(measured(text(), room, fontMetrics())) > room;
}

bool ElidingLineEdit::isElided() const {
    return !hasFocus() && textIsTooLong();
}

void ElidingLineEdit::paintEvent(QPaintEvent* event) {
    if (!isElided()) return QLineEdit::paintEvent(event);
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect room = textRect();
    painter.setClipRect(room);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(measured(text(), room.width(), fontMetrics()), Qt::ElideRight,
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
