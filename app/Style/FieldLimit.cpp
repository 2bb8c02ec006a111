/*
 * Holds a field to a limit by cutting an insertion after it happens. A line edit gets a validator
 * that shortens the text in place; a text box is watched through its document's contentsChange
 * signal, and the excess is removed again with a cursor. For character and byte limits, the cut
 * walks back from the insertion's end over whole characters until the total fits. List fields take
 * the ranges to drop from entryCut() and pass the outcome to a callback.
 */
#include "app/Style/FieldLimit.h"

#include "Core/TextCap.h"
#include "app/Core/ListLimit.h"
#include "app/Style/WholeTextEdit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <QValidator>
#include <algorithm>
#include <utility>

namespace vexa::app {
namespace {

// What one character counts towards a limit.
using CharacterWeight = std::size_t (*)(char32_t);

std::size_t oneCharacter(char32_t) {
    return 1;
}

// The length of the character in UTF-8: "a" counts 1, "é" 2, "€" 3 and a character past U+FFFF 4.
// A surrogate without its partner counts 3.
std::size_t utf8Bytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The character ending at `end` of `text`, and its UTF-16 units.
std::pair<char32_t, qsizetype> characterBefore(QStringView text, qsizetype end) {
    const QChar last = text[end - 1];
    // Both halves of a surrogate pair go together, so a cut from `end` never splits one. A lone
    // surrogate counts as one unit, which keeps the callers' loops moving on broken text.
    if (end >= 2 && last.isLowSurrogate() && text[end - 2].isHighSurrogate())
        return {QChar::surrogateToUcs4(text[end - 2], last), 2};
    return {last.unicode(), 1};
}

std::size_t weightOf(QStringView text, CharacterWeight weight) {
    std::size_t total = 0;
    for (qsizetype end = text.size(); end > 0;) {
        const auto [c, units] = characterBefore(text, end);
        total += weight(c);
        end -= units;
    }
    return total;
}

// The UTF-16 units before `end`, not before `start`, whose characters take
// `total` down to `longest`.
qsizetype excessBefore(QStringView text, qsizetype start, qsizetype end, std::size_t total,
                       std::size_t longest, CharacterWeight weight) {
    qsizetype from = end;
    // `total` is the weight of the whole text, not of this stretch alone. For "abcdefg" with a
    // limit of 5 and `end` at 4, "d" and "c" go, 7 falls to 5 and the result is 2. Reaching
    // `start` first leaves the total above the limit.
    while (total > longest && from > start) {
        const auto [c, units] = characterBefore(text, from);
        total -= weight(c);
        from -= units;
    }
    return end - from;
}

// Tells the rider at `field` what a limit of `longest` left out.
void sayLeftOut(QWidget* field, std::size_t longest, std::size_t left, CharacterWeight weight) {
    if (!field || left == 0) return;
    const QString said = weight == utf8Bytes
                             ? listLimitText(QStringLiteral("This name"), longest, QStringLiteral("bytes"),
                                             left, QStringLiteral("added"), QStringLiteral("character"))
                             : listLimitText(QStringLiteral("This field"), longest,
                                             QStringLiteral("characters"), left, QStringLiteral("added"));
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), said, field);
}

// Corrects instead of refusing: validate() returns Acceptable on each path, and its reference
// parameters carry the shortened text and moved cursor back to the line edit. The field is the
// parent and so deletes it.
class LengthLimit : public QValidator {
  public:
    LengthLimit(std::size_t longest, CharacterWeight weight, QWidget* field)
        : QValidator(field), longest_(longest), weight_(weight), field_(field) {}

    State validate(QString& text, int& cursor) const override {
        // A UTF-16 unit weighs at most what its character does.
        if (weight_ == oneCharacter && std::size_t(text.size()) <= longest_) return Acceptable;
        const std::size_t total = weightOf(text, weight_);
        if (total <= longest_) return Acceptable;
        // The cursor stands after what was just typed or pasted.
        const qsizetype cut = excessBefore(text, 0, cursor, total, longest_, weight_);
        sayLeftOut(field_, longest_, weightOf(QStringView(text).sliced(cursor - cut, cut), oneCharacter),
                   weight_);
        text.remove(cursor - cut, cut);
        cursor -= int(cut);
        // What follows the cursor can be too long by itself. With a limit of 3 and the cursor at 1
        // in "abcdef", "a" goes first, then "bcdef" is cut to "bcd". The cursor is 0 by then, so
        // it stays within the text.
        if (weightOf(text, weight_) > longest_) text = cutText(text);
        return Acceptable;
    }

  private:
    // A text set whole that is longer than the limit, kept to its start.
    QString cutText(const QString& text) const {
        const qsizetype cut = excessBefore(text, 0, text.size(), weightOf(text, weight_), longest_, weight_);
        return text.first(text.size() - cut);
    }

    std::size_t longest_;
    CharacterWeight weight_;
    QWidget* field_;
};

} // namespace

void limitEntries(QPlainTextEdit& field, EntryLimit limit, std::function<void(const EntryCut&)> told) {
    QTextDocument* document = field.document();
    QObject::connect(document, &QTextDocument::contentsChange, &field,
                     [document, limit = std::move(limit), told = std::move(told)](int at, int, int added) {
                         // What the program shows is set whole, not undoably: shown as it is.
                         if (added <= 0 || !document->isUndoRedoEnabled()) return;
                         const QString text = documentText(*document);
                         const qsizetype start = std::min<qsizetype>(at, text.size());
                         // The reported range can include the document's closing paragraph end,
                         // which the text lacks, so it is held to the text's size.
                         const qsizetype end = std::min<qsizetype>(at + added, text.size());
                         const EntryCut cut = entryCut(text.first(start), text.sliced(start, end - start),
                                                       text.sliced(end), limit);
                         // Taken last first, each removal leaves the positions of the ranges still
                         // to come unchanged. A removal signals again, and a report of nothing
                         // added ends at the check above.
                         for (const EntryCut::Range& range : cut.dropped) {
                             QTextCursor cursor(document);
                             cursor.setPosition(int(start + range.from));
                             cursor.setPosition(int(start + range.to), QTextCursor::KeepAnchor);
                             cursor.removeSelectedText();
                         }
                         // Runs after the removals, so the callback finds the document already
                         // cut.
                         if (told) told(cut);
                     });
}

void limitCharacters(QLineEdit& field, std::size_t longest) {
    // A line edit holds one validator, so this and limitToFileStem() replace each other on the
    // same field.
    field.setValidator(new LengthLimit(longest, oneCharacter, &field));
}

void limitToFileStem(QLineEdit& field) {
    field.setValidator(new LengthLimit(longestFileStem, utf8Bytes, &field));
}

void limitCharacters(QPlainTextEdit& field, std::size_t longest) {
    QTextDocument* document = field.document();
    QObject::connect(document, &QTextDocument::contentsChange, &field,
                     [document, longest, field = &field](int at, int, int added) {
                         // What the program shows is set whole, not undoably: shown as it is.
                         if (added <= 0 || !document->isUndoRedoEnabled()) return;
                         // The document counts its last paragraph's end as one more unit.
                         if (std::size_t(document->characterCount() - 1) <= longest) return;
                         const QString text = documentText(*document);
                         const std::size_t total = weightOf(text, oneCharacter);
                         if (total <= longest) return;
                         const qsizetype end = std::min<qsizetype>(at + added, text.size());
                         // Stopping at `at` spares the text before the insertion, even where the
                         // program showed more than the limit. With 12 characters shown, a limit
                         // of 10 and one typed, that one goes and 12 stay. Pasting 5 into 8 drops
                         // the paste's last 3.
                         const qsizetype cut = excessBefore(text, at, end, total, longest, oneCharacter);
                         QTextCursor cursor(document);
                         cursor.setPosition(int(end - cut));
                         cursor.setPosition(int(end), QTextCursor::KeepAnchor);
                         cursor.removeSelectedText();
                         sayLeftOut(field, longest,
                                    weightOf(QStringView(text).sliced(end - cut, cut), oneCharacter),
                                    oneCharacter);
                     });
}

} // namespace vexa::app
