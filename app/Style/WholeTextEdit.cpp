#include "app/Style/WholeTextEdit.h"

#include "app/Style/LongWordWrap.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace vexa::app {

namespace {

// The document keeps a paragraph separator between its blocks.
QString blocksAsLines(QString raw) {
    return raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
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

} // namespace vexa::app
