/*
 * Keeps text with very long unbroken runs quick to wrap and whole when drawn. It does this in
 * three separate ways: picking a wrap mode for a plain-text box, adding break points to a label's
 * string, and giving the pieces of a document's long runs alternating formats. Lengths are counted
 * in UTF-16 units since the last separator, but the wrap mode and the break points take any white
 * space as one, while the marking takes just the few characters endsRun names.
 */
#include "app/Style/LongWordWrap.h"

#include "app/Style/WholeTextEdit.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

namespace vexa::app {

// A word of exactly 200 units still wraps at word boundaries; the 201st unit settles the answer,
// so the rest of a huge text is not read.
QTextOption::WrapMode wrapModeFor(QStringView text) {
    qsizetype run = 0;
    for (QChar character : text) {
        run = character.isSpace() ? 0 : run + 1;
        if (run > longestWrappedWord) return QTextOption::WrapAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// With a longestWord of 2, "abcd" gets a break before "c" and another before "d". Walking by
// grapheme keeps a break from falling inside a surrogate pair or between a letter and its
// combining mark.
QString withBreaksInLongWords(QStringView text, qsizetype longestWord) {
    constexpr QChar zeroWidthSpace(0x200B);
    QString broken;
    broken.reserve(text.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype wordStart = 0;
    // The finder answers -1 once past the end, which stops the loop and also covers an empty text.
    for (qsizetype start = 0, end = graphemes.toNextBoundary(); end > 0;
         start = end, end = graphemes.toNextBoundary()) {
        if (text[start].isSpace())
            wordStart = end;
        else if (start - wordStart >= longestWord)
            broken += zeroWidthSpace;
        broken += text.mid(start, end - start);
    }
    return broken;
}

namespace {

// The units past which Qt cuts a run into pieces, and the most a marked piece holds.
constexpr qsizetype longestUncutRun = 4096;
constexpr qsizetype longestMarkedPiece = longestUncutRun / 2;

// Narrower than isSpace: a no-break space, for one, does not end a run here.
bool endsRun(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
           c == u'\n';
}

// Gives the units [from, to) of the block starting at `blockStart` the mark `piece`.
void markPiece(QTextDocument& document, int blockStart, qsizetype from, qsizetype to, int piece) {
    QTextCursor cursor(&document);
    cursor.setPosition(blockStart + int(from));
    cursor.setPosition(blockStart + int(to), QTextCursor::KeepAnchor);
    QTextCharFormat mark;
    // The values go 1, 2, 1, 2, so two neighbouring pieces never have equal formats, which would
    // join them into one stretch again.
    mark.setProperty(QTextFormat::UserProperty, piece % 2 + 1);
    cursor.mergeCharFormat(mark);
}

// Marks the run [from, to) of `text`, a block's, in pieces ending on graphemes.
void markRun(QTextDocument& document, int blockStart, const QString& text, qsizetype from, qsizetype to) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(from);
    int piece = 0;
    for (qsizetype start = from, end = from; start < to; ++piece) {
        // The last grapheme end within the piece's most; a longer grapheme alone.
        for (qsizetype next = graphemes.toNextBoundary(); next > 0 && next <= to;
             next = graphemes.toNextBoundary()) {
            // The finder is already past the piece's end here, so it is set back for the next
            // piece. A run of 5,000 one-unit graphemes ends its pieces at 2,048, 4,096 and 5,000.
            if (next - start > longestMarkedPiece && end > start) {
                graphemes.setPosition(end);
                break;
            }
            end = next;
        }
        // With no grapheme end found inside the run, the piece takes all that is left, so the loop
        // still moves on.
        if (end <= start) end = to;
        markPiece(document, blockStart, start, end, piece);
        start = end;
    }
}

} // namespace

bool hasLongRun(QStringView text) {
    qsizetype run = 0;
    for (QChar character : text) {
        run = endsRun(character) ? 0 : run + 1;
        if (run > longestUncutRun) return true;
    }
    return false;
}

void markLongRuns(QTextDocument& document) {
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    // This replaces formats instead of merging, so any other character format in the document goes
    // too.
    all.setCharFormat(QTextCharFormat());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The length counts the block's separator as well, so a block skipped here is too short to
        // hold a long run.
        if (block.length() <= longestUncutRun) continue;
        const QString text = block.text();
        for (qsizetype from = 0; from < text.size();) {
            qsizetype to = from;
            while (to < text.size() && !endsRun(text[to]))
                ++to;
            if (to - from > longestUncutRun) markRun(document, block.position(), text, from, to);
            from = to + 1;
        }
    }
}

void fitWrap(QPlainTextEdit& box, QStringView text) {
    const QTextOption::WrapMode mode = wrapModeFor(text);
    if (box.wordWrapMode() != mode) box.setWordWrapMode(mode);
}

// Text already in the box is not fitted until its next change. The box is also the connection's
// context, so the captured reference is not used after the box is gone.
void keepWrapFitted(QPlainTextEdit& box) {
    QObject::connect(&box, &QPlainTextEdit::textChanged, &box,
                     [&box] { fitWrap(box, documentText(*box.document())); });
}

} // namespace vexa::app
