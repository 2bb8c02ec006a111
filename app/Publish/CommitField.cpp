/*
 * Keeps two texts apart: the owner's value in text_ and the draft in the editor. A draft goes out
 * through commit_, and the owner may answer with setText, which only stores the value while the
 * field has the focus; the handler then shows text_ again. Layout changes and new widths both call
 * updateGeometry, so that the size hints are worked out afresh from the wrapped lines.
 */
#include "app/Publish/CommitField.h"

#include "app/Style/LongWordWrap.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QtMath>
#include <algorithm>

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
        // commit_ has to run first: a setText made during it updates text_, which is shown here.
        // If the owner stores nothing, the draft gives way to the old value.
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

void CommitField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // Wrapped anew at another width, the text may take other lines.
    if (event->size().width() != event->oldSize().width()) updateGeometry();
}

int CommitField::heightForText() const {
    // Each block as laid out at the field's width now: a new width clears the
    // layouts, and a cleared block would count as one line. The last block's
    // rectangle holds the document's bottom margin.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    qreal text = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        text += layout->blockBoundingRect(block).height();
    const int margins =
        contentsMargins().top() + contentsMargins().bottom() + static_cast<int>(document()->documentMargin());
    // An empty text still gets one line's height. For example, three 16-pixel lines with a
    // document margin of 4 give 52 with the bottom margin, then 4 for the top and 2 more: 58, if
    // the contents margins are zero.
    return std::max(qCeil(text), fontMetrics().lineSpacing()) + margins + 2;
}

QSize CommitField::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), heightForText()};
}

QSize CommitField::minimumSizeHint() const {
    return {60, heightForText()};
}

} // namespace vexa::app
