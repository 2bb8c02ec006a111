/*
 * Wraps a text to the label's width and shows it as lines joined with line breaks, shortened with
 * an ellipsis past a maximum. linesFor() does the layout for both wrap() and the height
 * calculation, so shown text and asked height agree for the same width. A steady label instead
 * asks for the height of its maximum lines whatever the text.
 */
#include "app/Style/LineLimitedLabel.h"

#include "app/Style/LongWordWrap.h"

#include <QEvent>
#include <QResizeEvent>
#include <QTextLayout>
#include <algorithm>

namespace vexa::app {

LineLimitedLabel::LineLimitedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

LineLimitedLabel* LineLimitedLabel::steady(int lines, QWidget* parent) {
    auto* label = new LineLimitedLabel(parent);
    // Set before the maximum, as setMaximumLines() wraps at once and the wrap depends on it.
    label->steady_ = true;
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    label->setMaximumLines(std::max(lines, 1));
    return label;
}

void LineLimitedLabel::setFullText(const QString& text) {
    if (text == full_ && !this->text().isEmpty()) return;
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

LineLimitedLabel::Wrapped LineLimitedLabel::linesFor(int width) const {
    const Wrapped wrapped = linesFor(width, wrapModeFor(full_));
    // A steady label breaks anywhere when that is what lets the whole text show.
    if (steady_ && wrapped.shortened) return linesFor(width, QTextOption::WrapAnywhere);
    return wrapped;
}

// A maximum of 0 or less means no limit. Otherwise 3 lines at a width of 100 lay out the first 303
// characters, three more than one a pixel fills, so a longer text still yields a next line.
LineLimitedLabel::Wrapped LineLimitedLabel::linesFor(int width, QTextOption::WrapMode mode) const {
    // A line holds at most a character a pixel: beyond the lines allowed, the rest is not laid out.
    QString text = maximumLines_ > 0 ? full_.left(qsizetype(maximumLines_) * (width + 1)) : full_;
    // Line breaks in the text end lines as the wrap does.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // A line separator kept in a shown line would break it again, so it becomes a space.
    const auto plain = [](QString line) {
        return line.replace(QChar::LineSeparator, QLatin1Char(' ')).trimmed();
    };
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    Wrapped wrapped;
    QStringList& lines = wrapped.lines;
    layout.beginLayout();
    // Works one line ahead: whether a next line exists tells if the last one allowed must be
    // shortened. The current line needs its width set before the next is created, as that fixes
    // where the next starts.
    for (QTextLine line = layout.createLine(); line.isValid();) {
        line.setLineWidth(width);
        QTextLine next = layout.createLine();
        if (maximumLines_ > 0 && lines.size() == maximumLines_ - 1 && next.isValid()) {
            // The last line room allows for: as much of the rest as fits, then "…".
            const QString rest = plain(text.mid(line.textStart()));
            // The added "…" marks the text as going on even where the rest fits the width: "ab", a
            // line break and "cd" on one line show as "ab cd…".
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

int LineLimitedLabel::heightOf(qsizetype lines) const {
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics = fontMetrics();
    // The first line takes the font's height and each further one the line spacing: with 16 and
    // 18, three lines take 52 before margins.
    const int text = metrics.height() + int(std::max<qsizetype>(0, lines - 1)) * metrics.lineSpacing();
    return text + margins.top() + margins.bottom() + 2 * margin();
}

int LineLimitedLabel::heightForWidth(int width) const {
    if (steady_) return heightOf(maximumLines_);
    const QMargins margins = contentsMargins();
    return heightOf(
        linesFor(std::max(1, width - margins.left() - margins.right() - 2 * margin())).lines.size());
}

QSize LineLimitedLabel::sizeHint() const {
    if (steady_) return {fontMetrics().horizontalAdvance(full_) + 2, heightOf(maximumLines_)};
    // At least 20 average characters wide, so a label still very narrow doesn't ask for a tall,
    // thin column.
    const int width = std::max(this->width(), fontMetrics().averageCharWidth() * 20);
    return {width, heightForWidth(width)};
}

QSize LineLimitedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 4, heightOf(steady_ ? maximumLines_ : 1)};
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Wrapping can change the height asked for; skipping resizes of height alone keeps that from
    // wrapping again.
    if (event->size().width() != event->oldSize().width()) wrap();
}

void LineLimitedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        wrap();
        updateGeometry();
    }
}

void LineLimitedLabel::wrap() {
    const Wrapped wrapped = linesFor(std::max(1, contentsRect().width() - 2 * margin()));
    const QString shown = wrapped.lines.join(QLatin1Char('\n'));
    // Counted before setText() replaces the old lines.
    const qsizetype before = text().count(QLatin1Char('\n'));
    setText(shown);
    setToolTip(wrapped.shortened ? full_ : QString());
    // Another count of lines asks for another height.
    if (shown.count(QLatin1Char('\n')) != before) updateGeometry();
}

} // namespace vexa::app
