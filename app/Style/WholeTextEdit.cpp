#include "app/Style/WholeTextEdit.h"

#include "app/Style/LongWordWrap.h"

#include <QLocale>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>

namespace vexa::app {

namespace {

// The document keeps a paragraph separator between its blocks.
QString blocksAsLines(QString raw) {
    return raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The document's own marks of a frame's start and end: put in, each would
// become a line break.
bool isFrameMark(QChar c) {
    return c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

} // namespace

QString documentText(const QTextDocument& document) {
    return blocksAsLines(document.toRawText());
}

WholeTextEdit::WholeTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QString WholeTextEdit::wholeText() const {
    // Those reading the text while it is shown are given what is shown.
    if (showing_) return shown_;
    const QString raw = document()->toRawText();
    return raw == shownDocument_ ? shown_ : blocksAsLines(raw);
}

bool WholeTextEdit::showText(const QString& text) {
    if (wholeText() == text) return false;
    fitWrap(*this, text);
    shown_ = text;
    showing_ = true;
    setPlainText(text);
    showing_ = false;
    shownDocument_ = document()->toRawText();
    return true;
}

QMimeData* WholeTextEdit::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(blocksAsLines(textCursor().selectedText()));
    return data;
}

void WholeTextEdit::insertFromMimeData(const QMimeData* source) {
    QString text = source->hasText() ? source->text() : QString();
    if (!std::any_of(text.cbegin(), text.cend(), isFrameMark)) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const qsizetype before = text.size();
    text.removeIf(isFrameMark);
    QMimeData kept;
    kept.setText(text);
    QPlainTextEdit::insertFromMimeData(&kept);
    const qsizetype left = before - text.size();
    QToolTip::showText(
        mapToGlobal(cursorRect().bottomLeft()),
        QStringLiteral("A text box can't hold U+FDD0 or U+FDD1; %1 %2 left out.")
            .arg(QLocale().toString(left), left == 1 ? QStringLiteral("was") : QStringLiteral("were")),
        this);
}

} // namespace vexa::app
