#include "app/Publish/CopyableText.h"

#include "app/Publish/CopyButton.h"
#include "app/Publish/PostTexts.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/LongWordWrap.h"
#include "app/Style/SymbolLabel.h"
#include "app/Style/WholeTextEdit.h"
#include "platform/format/UnicodeText.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

namespace vexa::app {

namespace {

// Lines a text's box grows to; a longer text scrolls in it.
constexpr int mostShownLines = 300;

// Bytes of a text shown at once; a longer one is laid in behind the main thread.
constexpr std::size_t longestShownAtOnce = 256 * 1024;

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

// Whether `text` takes more lines than a text's box shows at `width`, by the
// least room its lines and characters take.
bool takesMoreThanShown(const QString& text, int width, const QFontMetrics& metrics) {
    if (width <= 0) return false;
    qsizetype breaks = 0, characters = 0;
    for (const QChar c : text) {
        breaks += c == QLatin1Char('\n');
        characters += !c.isLowSurrogate();
    }
    int narrowest = metrics.horizontalAdvance(QLatin1Char(' '));
    for (const QChar c : {u'.', u'i', u'l', u'|', u'\''})
        narrowest = std::min(narrowest, metrics.horizontalAdvance(c));
    return std::max(breaks, characters * std::max(1, narrowest) / width) > mostShownLines;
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

// What a text shows, worked out on any thread.
struct CopyableText::Shown {
    QString text;
    std::size_t characters = 0;
    bool forbidden = false;
    QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    // A long text's, laid in behind the main thread; it goes on the main thread.
    struct Later {
        void operator()(QObject* object) const { object->deleteLater(); }
    };
    std::unique_ptr<QTextDocument, Later> document;

    bool longRun = false; // drawn in marked pieces (markLongRuns)
    Shown(const std::string& text, const std::vector<char>& forbidden)
        : text(QString::fromStdString(text)), characters(format::graphemeCount(text)),
          forbidden(hasForbidden(text, forbidden)), wrap(wrapModeFor(this->text)),
          longRun(hasLongRun(this->text)) {}
};

void CopyableText::setText(std::shared_ptr<const std::string> text, std::optional<int> limit,
                           const std::vector<char>& forbidden) {
    // Every change of the post shows the text again, mostly the same: a long
    // one is then not converted, counted and searched once more.
    if (text_ && (text_ == text || *text_ == *text) && limit == limit_ && forbidden == forbidden_) return;
    text_ = text;
    limit_ = limit;
    forbidden_ = forbidden;
    const std::uint64_t asked = ++asked_;
    showing_.stop();
    if (text->size() <= longestShownAtOnce) {
        Shown shown(*text, forbidden);
        show(shown);
        return;
    }
    showing_ = runTask(
        this, TaskOptions{},
        [text, forbidden, font = box_->font()] {
            auto shown = std::make_shared<Shown>(*text, forbidden);
            auto* document = new QTextDocument;
            document->setUndoRedoEnabled(false);
            document->setDefaultFont(font);
            QTextOption option = document->defaultTextOption();
            option.setWrapMode(shown->wrap);
            document->setDefaultTextOption(option);
            QTextCursor(document).insertText(shown->text);
            if (shown->longRun) markLongRuns(*document);
            // Given its layout once filled, the document lays out no line here: the box does, at its width.
            document->setDocumentLayout(new QPlainTextDocumentLayout(document));
            document->moveToThread(QCoreApplication::instance()->thread());
            shown->document.reset(document);
            return shown;
        },
        // A stopped task that finished still answers: only the text asked for last shows.
        [this, asked](TaskOutcome<std::shared_ptr<Shown>> outcome) {
            if (outcome.value && asked == asked_) show(**outcome.value);
        });
}

void CopyableText::show(Shown& shown) {
    if (box_->wordWrapMode() != shown.wrap) box_->setWordWrapMode(shown.wrap);
    const QString old = std::exchange(shown_, shown.text);
    if (shown.document) {
        // The box takes the document laid in whole: no text of megabytes goes in here.
        // The box deletes its first document itself; those given after are ours.
        QTextDocument* before = box_->document();
        const bool ours = before->parent() == box_;
        QTextDocument* document = shown.document.release();
        document->setParent(box_);
        // Scrolling to centre skips the box's walk up from the last line to size
        // its scroll bar: before the box gives the document its width, that walk
        // laid out the last tens of lines of megabytes unwrapped (a quarter second).
        box_->setCenterOnScroll(true);
        box_->setDocument(document);
        box_->setCenterOnScroll(false);
        if (ours) before->deleteLater();
        connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                &CopyableText::fitBox);
    } else {
        // A text that surely scrolls has the scroll bar before its lines are
        // laid out, so they are laid out once, at the width they keep.
        if (multiline_ && !box_->testAttribute(Qt::WA_PendingResizeEvent) &&
            takesMoreThanShown(shown.text, box_->viewport()->width(), box_->fontMetrics()))
            box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The box is read only: it holds what was shown last, unless that had
        // characters its document turns into line breaks of its own.
        replaceChanged(*box_, heldAsShown(old) ? old : documentText(*box_->document()), shown.text);
        if (shown.longRun || marked_) markLongRuns(*box_->document());
    }
    marked_ = shown.longRun;
    fitBox();
    count_->setText(characterCount(shown.characters, limit_));
    over_ = overLimit(shown.characters, limit_);
    InspectStyle::setTextColor(count_,
                               over_ ? InspectStyle::warningColor() : InspectStyle::secondaryColor(this));
    warning_->setVisible(shown.forbidden);
    copy_->setCopyText(shown.text);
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
    box_->setVerticalScrollBarPolicy(multiline_ && laidOut > mostShownLines ? Qt::ScrollBarAlwaysOn
                                                                            : Qt::ScrollBarAlwaysOff);
    box_->setFixedHeight(lines * box_->fontMetrics().lineSpacing() + 18);
    fitting_ = false;
}

} // namespace vexa::app
