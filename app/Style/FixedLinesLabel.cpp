/*
 * Breaks a text into lines itself and gives the label the result joined with line breaks. A new
 * text, a resize or a font change runs wrap() again from the full text, so a label that grows
 * shows more of it. The size hints come from the full text and the number of lines, not from what
 * is shown, so wrapping doesn't alter them.
 */
#include "app/Style/FixedLinesLabel.h"

#include <QEvent>
#include <QTextLayout>
#include <tuple>
#include <utility>

namespace vexa::app {

FixedLinesLabel::FixedLinesLabel(int lines, QWidget* parent) : QLabel(parent), lines_(std::max(lines, 1)) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FixedLinesLabel::setFullText(const QString& text) {
    if (text == full_ && !this->text().isEmpty()) return;
    full_ = text;
    wrap();
    updateGeometry();
}

int FixedLinesLabel::linesHeight() const {
    const QMargins margins = contentsMargins();
    return fontMetrics().lineSpacing() * lines_ + margins.top() + margins.bottom();
}

QSize FixedLinesLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 4, linesHeight()};
}

QSize FixedLinesLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(full_) + 2, linesHeight()};
}

void FixedLinesLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    wrap();
}

void FixedLinesLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        wrap();
        updateGeometry();
    }
}

void FixedLinesLabel::wrap() {
    const int width = std::max(0, contentsRect().width());
    // Lines broken between words, or anywhere when that is what lets the whole text show.
    const auto laidOut = [&](QTextOption::WrapMode mode) {
        QTextLayout layout(full_, font());
        QTextOption option;
        option.setWrapMode(mode);
        layout.setTextOption(option);
        QStringList shown;
        bool cut = false;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const QString rest = full_.mid(line.textStart());
            // On the last line allowed, text left past the line means a cut. If that line starts
            // at 12 of 30 characters and takes 10, the 18 from its start on are elided to the
            // width.
            if (shown.size() == lines_ - 1 && line.textLength() < rest.size()) {
                shown << fontMetrics().elidedText(rest, Qt::ElideRight, width);
                cut = true;
                break;
            }
            shown << full_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return std::pair(shown, cut);
    };
    auto [shown, cut] = laidOut(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The second layout replaces both results: if breaking inside words fits everything, `cut`
    // turns false and the tooltip is cleared below.
    if (cut) std::tie(shown, cut) = laidOut(QTextOption::WrapAnywhere);
    setText(shown.join(QLatin1Char('\n')));
    setToolTip(cut ? full_ : QString());
}

} // namespace vexa::app
