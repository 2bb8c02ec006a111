/*
 * Builds the sidebar's text labels: a one-line label paints its own text shortened to the width it
 * gets, while a wrapping one is left to QLabel.
 */
#include "app/Activity/RowText.h"

#include <QPainter>

namespace vexa::app {

namespace {

// One line, cut with an ellipsis instead of widening the sidebar.
class ShortenedRowLabel : public QLabel {
  public:
    using QLabel::QLabel;
    // An unwrapped QLabel asks for its whole text width as a minimum, which would stop the row
    // from shrinking to where the ellipsis is needed.
    QSize minimumSizeHint() const override { return {10, QLabel::minimumSizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        painter.drawText(contentsRect(), int(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

} // namespace

QLabel* rowLabel(RowTextStyle style, bool secondary, bool oneLine, QWidget* parent) {
    QLabel* label = oneLine ? new ShortenedRowLabel(parent) : new QLabel(parent);
    // Drawn shortened with an ellipsis; layout checks read this.
    label->setProperty("elidesText", oneLine);
    // Markup characters in a text show as typed, in both kinds of label.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(!oneLine);
    QFont font = label->font();
    switch (style) {
    case RowTextStyle::headline:
        font.setWeight(QFont::DemiBold);
        break;
    case RowTextStyle::caption:
        // Sizes scale the label's own font: 10 pt becomes 8.8 pt here and 8 pt for caption2.
        font.setPointSizeF(font.pointSizeF() * 0.88);
        break;
    case RowTextStyle::caption2:
        font.setPointSizeF(font.pointSizeF() * 0.8);
        break;
    }
    label->setFont(font);
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    // The layout disregards the text's width, so a long text cannot push the row wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace vexa::app
