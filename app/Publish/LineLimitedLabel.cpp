/*
 * Shows plain text wrapped to the label's width and, when a maximum is set, cut to that many lines
 * with "…" on the last. full_ keeps the whole text, while the base QLabel holds the wrapped lines
 * joined by line breaks, so text() returns the shortened form. heightForWidth() and wrap() both go
 * through linesFor(), which keeps the height asked for in step with the lines shown.
 */
#include "app/Publish/LineLimitedLabel.h"

#include "app/Publish/LongWordWrap.h"

#include <QResizeEvent>
#include <QTextLayout>
#include <algorithm>

namespace vexa::app {

LineLimitedLabel::LineLimitedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void LineLimitedLabel::setFullText(const QString& text) {
    full_ = text;
    wrap();
    updateGeometry();
}

void LineLimitedLabel::setMaximumLines(int lines) {
    if (lines == maximumLines_) return;
    maximumLines_ = lines;
    wrap();
    updateGeometry();
}

// A maximum of 0 or less means no limit. With 3 lines at a width of 100, at most 3 * 101 = 303
// characters are laid out.
LineLimitedLabel::Wrapped LineLimitedLabel::linesFor(int width) const {
    // A line holds at most a character a pixel: beyond the lines allowed, the rest is not laid out.
    QString text = maximumLines_ > 0 ? full_.left(qsizetype(maximumLines_) * (width + 1)) : full_;
    // Line breaks in the text end lines as the wrap does.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const auto plain = [](QString line) {
        return line.replace(QChar::LineSeparator, QLatin1Char(' ')).trimmed();
    };
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(wrapModeFor(text));
    layout.setTextOption(option);
    Wrapped wrapped;
    QStringList& lines = wrapped.lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid();) {
        line.setLineWidth(width);
        // The following line is made ahead of time to learn whether the current one is the last.
        // Text that fills the allowed lines exactly gets no "…". The width must be set first, as
        // the next line starts where this one ends.
        QTextLine next = layout.createLine();
        if (maximumLines_ > 0 && lines.size() == maximumLines_ - 1 && next.isValid()) {
            // The last line room allows for: as much of the rest as fits, then "…".
            const QString rest = plain(text.mid(line.textStart()));
            // The "…" is added before eliding so that it shows even when the rest is short enough
            // to fit.
            lines << fontMetrics().elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
            wrapped.shortened = true;
            break;
        }
        lines << plain(text.mid(line.textStart(), line.textLength()));
        line = next;
    }
    layout.endLayout();
    return wrapped;
}

// With a font height of 16 and a line spacing of 18, 3 lines take 16 + 2 * 18 = 52, plus the
// margins. No lines take the height of one.
int LineLimitedLabel::heightOf(qsizetype lines) const {
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics = fontMetrics();
    const int text = metrics.height() + int(std::max<qsizetype>(0, lines - 1)) * metrics.lineSpacing();
    return text + margins.top() + margins.bottom() + 2 * margin();
}

int LineLimitedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return heightOf(
        linesFor(std::max(1, width - margins.left() - margins.right() - 2 * margin())).lines.size());
}

QSize LineLimitedLabel::sizeHint() const {
    const int width = std::max(this->width(), fontMetrics().averageCharWidth() * 20);
    return {width, heightForWidth(width)};
}

QSize LineLimitedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 4, heightOf(1)};
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) wrap();
}

void LineLimitedLabel::wrap() {
    const Wrapped wrapped = linesFor(std::max(1, contentsRect().width() - 2 * margin()));
    const QString shown = wrapped.lines.join(QLatin1Char('\n'));
    // Has to be counted before setText() replaces the old lines.
    const qsizetype before = text().count(QLatin1Char('\n'));
    setText(shown);
    setToolTip(wrapped.shortened ? full_ : QString());
    // Another count of lines asks for another height.
    if (shown.count(QLatin1Char('\n')) != before) updateGeometry();
}

} // namespace vexa::app
