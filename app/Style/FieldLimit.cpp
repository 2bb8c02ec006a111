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
#include <map>
#include <utility>

namespace vexa::app {
namespace {

// What one character counts towards a limit.
using CharacterWeight = std::size_t (*)(char32_t);

std::size_t oneCharacter(char32_t) {
    return 1;
}

std::size_t utf8Bytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The character ending at `end` of `text`, and its UTF-16 units.
std::pair<char32_t, qsizetype> characterBefore(QStringView text, qsizetype end) {
    const QChar last = text[end - 1];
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

// Whether unit `i` of `text` is the second half of a character beyond the basic plane.
bool secondHalf(QStringView text, qsizetype i) {
    return i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
}

// Runs of characters between separators: more than a text's entries, never fewer.
std::size_t pieces(QStringView text, bool (*separates)(QChar)) {
    std::size_t count = 0;
    bool inPiece = false;
    for (const QChar c : text) {
        const bool separator = separates(c);
        if (!separator && !inPiece) ++count;
        inPiece = !separator;
    }
    return count;
}

// The characters of the entry `text` ends in, or begins with.
std::size_t trailingPiece(QStringView text, bool (*separates)(QChar)) {
    qsizetype from = text.size();
    while (from > 0 && !separates(text[from - 1]))
        --from;
    return weightOf(text.sliced(from), oneCharacter);
}
std::size_t leadingPiece(QStringView text, bool (*separates)(QChar)) {
    qsizetype to = 0;
    while (to < text.size() && !separates(text[to]))
        ++to;
    return weightOf(text.first(to), oneCharacter);
}

// The units of `text` before `end` that `keep` keeps, a run at a time.
QString keptUnits(const QString& text, const std::vector<char>& keep, qsizetype end) {
    QString kept;
    kept.reserve(end);
    for (qsizetype from = 0; from < end;) {
        qsizetype to = from;
        while (to < end && keep[std::size_t(to)])
            ++to;
        kept.append(QStringView(text).sliced(from, to - from));
        from = to;
        while (from < end && !keep[std::size_t(from)])
            ++from;
    }
    return kept;
}

// Drops the character at `i` of `text` (both halves of one beyond the basic plane).
void dropCharacter(const QString& text, std::vector<char>& keep, qsizetype i) {
    keep[std::size_t(i)] = 0;
    if (i + 1 < text.size() && secondHalf(text, i + 1)) keep[std::size_t(i + 1)] = 0;
}

} // namespace

EntryCut entryCut(const QString& before, const QString& inserted, const QString& after,
                  const EntryLimit& limit) {
    EntryCut cut;
    std::vector<char> keep(std::size_t(inserted.size()), 1);
    // An entry stops at its longest: what was put in past it is dropped.
    std::size_t piece = trailingPiece(before, limit.separates);
    std::vector<qsizetype> lastPiece; // the kept characters of the entry being walked
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        if (secondHalf(inserted, i)) continue;
        if (limit.separates(inserted[i])) {
            piece = 0;
            lastPiece.clear();
        } else if (++piece > limit.longestEntry) {
            dropCharacter(inserted, keep, i);
            ++cut.characters;
        } else {
            lastPiece.push_back(i);
        }
    }
    // The entry the insertion ends in goes on into what follows it.
    for (std::size_t over = std::min(piece, limit.longestEntry) + leadingPiece(after, limit.separates);
         over > limit.longestEntry && !lastPiece.empty(); --over) {
        dropCharacter(inserted, keep, lastPiece.back());
        lastPiece.pop_back();
        ++cut.characters;
    }
    // Past the most entries the insertion is cut before an entry.
    // A cut keeps the separator it starts at where what follows would
    // otherwise join the last entry kept.
    const bool joinsAfter = !after.isEmpty() && !limit.separates(after.front());
    const auto keptSeparator = [&](qsizetype end) { return joinsAfter && end > 0 ? 1 : 0; };
    // Counting reads the whole text: each end is counted once.
    std::map<qsizetype, std::size_t> counted;
    const auto entriesUpTo = [&](qsizetype end) {
        const auto [at, isNew] = counted.try_emplace(end);
        if (isNew)
            at->second = limit.count(before + keptUnits(inserted, keep, end) +
                                     inserted.mid(end, keptSeparator(end)) + after);
        return at->second;
    };
    const QString whole = before + keptUnits(inserted, keep, inserted.size()) + after;
    if (pieces(whole, limit.separates) > limit.most) {
        const std::size_t all = limit.count(whole);
        if (all > limit.most) {
            // Where an entry may start, and runs of characters before each:
            // never fewer than the entries there.
            std::vector<qsizetype> starts{0};
            std::vector<std::size_t> piecesBefore{pieces(before, limit.separates) +
                                                  pieces(after, limit.separates)};
            bool inPiece = false;
            for (qsizetype i = 0; i < inserted.size(); ++i) {
                if (!keep[std::size_t(i)]) continue;
                const bool separator = limit.separates(inserted[i]);
                if (separator) {
                    starts.push_back(i);
                    piecesBefore.push_back(piecesBefore.back());
                } else if (!inPiece) {
                    ++piecesBefore.back();
                }
                inPiece = !separator;
            }
            // The last start whose entries before it fit; the first always
            // stands. Counting is slow on a long text: the runs give a start
            // that fits, and the search goes on from there in growing steps.
            std::size_t low = 0, high = starts.size();
            while (low + 1 < high && piecesBefore[low + 1] <= limit.most)
                ++low;
            for (std::size_t step = 1; low + step < high; step *= 2) {
                if (entriesUpTo(starts[low + step]) > limit.most) {
                    high = low + step;
                    break;
                }
                low += step;
            }
            while (high - low > 1) {
                const std::size_t middle = (low + high) / 2;
                if (entriesUpTo(starts[middle]) <= limit.most)
                    low = middle;
                else
                    high = middle;
            }
            cut.entries = all - entriesUpTo(starts[low]);
            // The paste ends where the separators after its last entry kept begin.
            while (low > 0 && starts[low - 1] == starts[low] - 1 &&
                   limit.separates(inserted[starts[low - 1]]))
                --low;
            for (qsizetype i = starts[low] + keptSeparator(starts[low]); i < inserted.size(); ++i)
                keep[std::size_t(i)] = 0;
        }
    }
    // Separators alone take no room an entry needs, and no more than the most entries would.
    const std::size_t longest = limit.most * (limit.longestEntry + 1);
    std::size_t total = weightOf(before, oneCharacter) + weightOf(after, oneCharacter);
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        if (!keep[std::size_t(i)] || secondHalf(inserted, i)) continue;
        if (++total > longest) {
            dropCharacter(inserted, keep, i);
            ++cut.characters;
        }
    }
    for (qsizetype end = inserted.size(); end > 0;) {
        if (keep[std::size_t(end - 1)]) {
            --end;
            continue;
        }
        qsizetype from = end;
        while (from > 0 && !keep[std::size_t(from - 1)])
            --from;
        cut.dropped.push_back({from, end});
        end = from;
    }
    return cut;
}

void limitEntries(QPlainTextEdit& field, EntryLimit limit, std::function<void(const EntryCut&)> told) {
    QTextDocument* document = field.document();
    QObject::connect(document, &QTextDocument::contentsChange, &field,
                     [document, limit = std::move(limit), told = std::move(told)](int at, int, int added) {
                         // What the program shows is set whole, not undoably: shown as it is.
                         if (added <= 0 || !document->isUndoRedoEnabled()) return;
                         const QString text = documentText(*document);
                         const qsizetype start = std::min<qsizetype>(at, text.size());
                         const qsizetype end = std::min<qsizetype>(at + added, text.size());
                         const EntryCut cut = entryCut(text.first(start), text.sliced(start, end - start),
                                                       text.sliced(end), limit);
                         for (const EntryCut::Range& range : cut.dropped) {
                             QTextCursor cursor(document);
                             cursor.setPosition(int(start + range.from));
                             cursor.setPosition(int(start + range.to), QTextCursor::KeepAnchor);
                             cursor.removeSelectedText();
                         }
                         if (told) told(cut);
                     });
}

void limitCharacters(QLineEdit& field, std::size_t longest) {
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
