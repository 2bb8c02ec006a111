#include "app/Publish/CommitField.h"

#include "app/Style/LongWordWrap.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

namespace vexa::app {

CommitField::CommitField(const QString& prompt, Commit commit, QWidget* parent)
    : WholeTextEdit(parent), commit_(std::move(commit)) {
    setPlaceholderText(prompt);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    keepWrapFitted(*this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
}

CommitField::~CommitField() {
    if (commit_ && draft() != text_) commit_(draft());
}

void CommitField::setText(const QString& text) {
    text_ = text;
    if (!hasFocus()) showDraft(text);
}

void CommitField::showDraft(const QString& draft) {
    if (showText(draft)) moveCursor(QTextCursor::End);
}

void CommitField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit_(draft());
        showDraft(text_);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CommitField::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    commit_(draft());
    showDraft(text_);
}

int CommitField::heightForText() const {
    const int lines = std::max(1, document()->lineCount());
    // Wrapped lines count too once the field has its width.
    int visual = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        visual += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    const int shown = std::max(lines, visual);
    const int margins = contentsMargins().top() + contentsMargins().bottom() +
                        static_cast<int>(2 * document()->documentMargin());
    return shown * fontMetrics().lineSpacing() + margins + 2;
}

QSize CommitField::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), heightForText()};
}

QSize CommitField::minimumSizeHint() const {
    return {60, heightForText()};
}

} // namespace vexa::app
