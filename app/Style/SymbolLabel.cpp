/*
 * Keeps an icon label and a text label side by side in one row and recolours them together,
 * redrawing the icon from its stored symbol.
 */
#include "app/Style/SymbolLabel.h"

#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vexa::app {

SymbolLabel::SymbolLabel(const QString& symbol, const QColor& color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), icon_(new QLabel(this)), text_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    setColor(color);
}

void SymbolLabel::setText(const QString& text) {
    text_->setText(text);
}

QString SymbolLabel::text() const {
    return text_->text();
}

void SymbolLabel::setColor(const QColor& color) {
    InspectStyle::setTextColor(text_, color);
    // The icon is drawn as tall as one line of text in the label's font at this moment, so its
    // size follows the font when setColor() runs.
    const int side = text_->fontMetrics().height();
    icon_->setPixmap(symbolIcon(symbol_, color).pixmap(side, side));
}

void SymbolLabel::setSmall() {
    text_->setFont(InspectStyle::captionFont(this));
}

} // namespace vexa::app
