#include "app/Publish/CopyableText.h"

#include "app/Publish/CopyButton.h"
#include "app/Publish/PostTexts.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/LongWordWrap.h"
#include "app/Style/SymbolLabel.h"
#include "app/Style/WholeTextEdit.h"
#include "platform/format/UnicodeText.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace vexa::app {

namespace {

// Lines a text's box grows to; a longer text scrolls in it.
constexpr int mostShownLines = 300;

// Whether a document given `text` holds it character for character.
bool heldAsShown(const QString& text) {
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
    });
}

// Changes only what differs between the box's text, `old`, and `text`, so the
// lines before and after keep their layout: a keystroke in a template lays out
// the line it changed, not the thousands of characters around it.
void replaceChanged(QPlainTextEdit& box, const QString& old, const QString& text) {
    if (old == text) return;
    const qsizetype common = std::min(old.size(), text.size());
    qsizetype prefix = 0;
    while (prefix < common && old[prefix] == text[prefix])
        ++prefix;
    if (prefix > 0 && old[prefix - 1].isHighSurrogate()) --prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && old[old.size() - suffix].isLowSurrogate()) --suffix;
    QTextCursor cursor(box.document());
    cursor.setPosition(static_cast<int>(prefix));
    cursor.setPosition(static_cast<int>(old.size() - suffix), QTextCursor::KeepAnchor);
    cursor.insertText(text.mid(prefix, text.size() - prefix - suffix));
}

} // namespace

CopyableText::CopyableText(bool multiline, bool showText, QWidget* parent)
    : QWidget(parent), multiline_(multiline), box_(new WholeTextEdit(this)), count_(new QLabel(this)),
      warning_(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), InspectStyle::warningColor(),
                               this)),
      copy_(new CopyButton(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    box_->setReadOnly(true);
    box_->setFrameShape(QFrame::NoFrame);
    box_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // fitted to its lines, up to a most
    box_->document()->setUndoRedoEnabled(false);
    QPalette light = box_->palette();
    light.setColor(QPalette::Base, QColor(255, 255, 255, 13));
    box_->setPalette(light);
    box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(box_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &CopyableText::fitBox);
    box_->setVisible(showText);
    column->addWidget(box_);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    count_->setFont(InspectStyle::captionFont(this));
    warning_->setText(tr("YouTube doesn't allow < or >"));
    warning_->setSmall();
    warning_->setColor(InspectStyle::warningColor()); // the symbol at the small text's size
    warning_->setVisible(false);
    row->addWidget(count_);
    row->addWidget(warning_);
    row->addStretch(1);
    row->addWidget(copy_);
    column->addLayout(row);
}

void CopyableText::setText(const std::string& text, std::optional<int> limit,
                           const std::vector<char>& forbidden) {
    // Every change of the post shows the text again, mostly the same: a long
    // one is then not converted, counted and searched once more.
    if (text_ == text && limit == limit_ && forbidden == forbidden_) return;
    text_ = text;
    limit_ = limit;
    forbidden_ = forbidden;
    const QString shown = QString::fromStdString(text);
    fitWrap(*box_, shown);
    // The box is read only: it holds what was shown last, unless that had
    // characters its document turns into line breaks of its own.
    const QString old = std::exchange(shown_, shown);
    replaceChanged(*box_, heldAsShown(old) ? old : documentText(*box_->document()), shown);
    fitBox();
    const std::size_t characters = format::graphemeCount(text);
    count_->setText(characterCount(characters, limit));
    over_ = overLimit(characters, limit);
    InspectStyle::setTextColor(count_,
                               over_ ? InspectStyle::warningColor() : InspectStyle::secondaryColor(this));
    warning_->setVisible(hasForbidden(text, forbidden));
    copy_->setCopyText(shown);
}

QString CopyableText::boxText() const {
    return box_->wholeText();
}

void CopyableText::fitBox() {
    // Laying the lines out changes the document's size, which asks again.
    if (fitting_) return;
    fitting_ = true;
    // A text shows every line up to its most, and scrolls past them; a title
    // two at most. Blocks the layout has not reached yet count one line each,
    // so a text lays out those the box shows, and a text of megabytes no more.
    // Until the box is first sized its lines have no width to wrap at, and a
    // block laid out then would be one unbroken line of any length: each
    // counts one line until the box is sized and fitted again.
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(box_->document()->documentLayout());
    if (multiline_ && layout && !box_->testAttribute(Qt::WA_PendingResizeEvent)) {
        int shown = 0;
        for (QTextBlock block = box_->document()->begin(); block.isValid() && shown <= mostShownLines;
             block = block.next()) {
            layout->ensureBlockLayout(block);
            shown += block.layout()->lineCount();
        }
    }
    const double laidOut = box_->document()->documentLayout()->documentSize().height();
    const int lines = std::max(1, std::min(static_cast<int>(laidOut), multiline_ ? mostShownLines : 2));
    box_->setVerticalScrollBarPolicy(multiline_ && laidOut > mostShownLines ? Qt::ScrollBarAsNeeded
                                                                            : Qt::ScrollBarAlwaysOff);
    box_->setFixedHeight(lines * box_->fontMetrics().lineSpacing() + 18);
    fitting_ = false;
}

} // namespace vexa::app
