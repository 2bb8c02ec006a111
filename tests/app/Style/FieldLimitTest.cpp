/*
 * Checks the limits that editable fields and lists of entries put on their text. The field tests
 * attach a limit to a real QLineEdit or QPlainTextEdit, put text in by insertion or key clicks,
 * then read back both the text and the tooltip that tells what was left out. The entry tests need
 * no widget: they call entryCut with the text before, inside and after an insertion, and compare
 * the ranges and counts it returns. Limits are counted in characters, distinct entries or UTF-8
 * bytes, so the inputs are chosen to make those counts differ.
 */
#include "app/Style/FieldLimit.h"

#include "Core/TextCap.h"
#include "app/Core/RecentProjects.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// One character to the limit, but two QChars in a QString and four bytes in UTF-8, so a count in
// the wrong unit shows up.
const QString letter = QString::fromUtf8("\xF0\x9D\x90\x80"); // a letter beyond the basic plane

// QString::size() would give 10 for five of the plane letters; counting from the UTF-8 form gives
// 5.
std::size_t characters(const QString& text) {
    return characterCount(text.toStdString());
}

TEST(FieldLimit, FieldsTakeTheirLimitInCharactersAndDropWhatWasPutInPastIt) {
    struct Case {
        const char* what;
        QString before;
        // Counted in QChars, as Qt does: 2 in the plane letter case is the gap after the first
        // letter, not after the second.
        int cursor;
        QString putIn;
        QString after;
    };
    const QString x2 = letter + letter;
    const Case cases[] = {
        {"a paste into an empty field", {}, 0, letter.repeated(6), letter.repeated(4)},
        {"a paste in the middle", QStringLiteral("ab"), 1, QStringLiteral("xyz"), QStringLiteral("axyb")},
        {"a keystroke at the limit", QStringLiteral("abcd"), 4, QStringLiteral("e"), QStringLiteral("abcd")},
        {"one more beside plane letters", x2 + x2, 2, letter, x2 + x2},
        {"within the limit", x2, 4, QStringLiteral("ab"), x2 + QStringLiteral("ab")},
    };
    for (const Case& c : cases) {
        QLineEdit line;
        limitCharacters(line, 4);
        line.setText(c.before);
        line.setCursorPosition(c.cursor);
        // What is already there keeps its place and the insertion is cut at its end: "xyz" into
        // "ab" at 1 has room for two, giving "axyb".
        line.insert(c.putIn);
        EXPECT_EQ(line.text(), c.after) << c.what << " (line)";

        QPlainTextEdit box;
        limitCharacters(box, 4);
        box.setPlainText(c.before);
        QTextCursor cursor = box.textCursor();
        cursor.setPosition(c.cursor);
        // textCursor() returns a copy, so the moved cursor must be set back before the insertion
        // goes where it points.
        box.setTextCursor(cursor);
        box.insertPlainText(c.putIn);
        EXPECT_EQ(box.toPlainText(), c.after) << c.what << " (box)";
    }
}

TEST(FieldLimit, ATypedTextStopsAtTheLimitAndOneTheProgramShowsStaysWhole) {
    QPlainTextEdit box;
    limitCharacters(box, 3);
    box.show();
    box.setFocus();
    QTest::keyClicks(&box, QStringLiteral("abcdef"));
    EXPECT_EQ(box.toPlainText(), QStringLiteral("abc"));
    // Each key is an insertion of its own, so the last message counts 1, though d, e and f were
    // all refused.
    EXPECT_EQ(QToolTip::text(), QStringLiteral("This field holds at most 3 characters; 1 wasn't added."))
        << "a swallowed key is said";
    box.setPlainText(letter.repeated(5));
    EXPECT_EQ(characters(box.toPlainText()), 5u);
    // Setting the text leaves the cursor at the start; the key is tried at the end, where it must
    // neither go in nor trim the five letters to three.
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, QStringLiteral("a"));
    EXPECT_EQ(characters(box.toPlainText()), 5u) << "nothing more goes in";
}

TEST(FieldLimit, AListFieldCutsBetweenEntriesAndAnEntryAtItsLongest) {
    // At most 3 entries of at most 4 characters, split at spaces, duplicates counted once.
    const EntryLimit limit{3, 4, [](QChar c) { return c == QLatin1Char(' '); },
                           [](const QString& text) {
                               // Skipping empty parts keeps a double space from counting as an
                               // entry, and the set counts "a a a b b c" as 3.
                               const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                               return std::size_t(QSet<QString>(pieces.begin(), pieces.end()).size());
                           }};
    struct Case {
        const char* what;
        // Only the inserted text may be cut, yet its neighbours use up room: "ab" and "f" around
        // "cde" leave one character of four, so "c" is kept and two are dropped.
        QString before, inserted, after, kept;
        std::size_t entries, characters;
    };
    const Case cases[] = {
        {"the most", {}, QStringLiteral("a b c"), {}, QStringLiteral("a b c"), 0, 0},
        {"one past", {}, QStringLiteral("a b c d"), {}, QStringLiteral("a b c"), 1, 0},
        {"past, at its last entry", {}, QStringLiteral("a  b c  d e"), {}, QStringLiteral("a  b c"), 2, 0},
        {"duplicates", {}, QStringLiteral("a a a b b c"), {}, QStringLiteral("a a a b b c"), 0, 0},
        {"in the middle", QStringLiteral("a "), QStringLiteral("b c d "), QStringLiteral("e"),
         QStringLiteral("b "), 2, 0},
        {"an entry past its longest", {}, QStringLiteral("abcdef g"), {}, QStringLiteral("abcd g"), 0, 2},
        {"into an entry that goes on", QStringLiteral("ab"), QStringLiteral("cde"), QStringLiteral("f"),
         QStringLiteral("c"), 0, 2},
        {"a key past the most", QStringLiteral("a b c "), QStringLiteral("d"), {}, {}, 1, 0},
    };
    for (const Case& c : cases) {
        const EntryCut cut = entryCut(c.before, c.inserted, c.after, limit);
        QString kept = c.inserted;
        // The end of a range is exclusive. Each removal shifts the text after it, so positions in
        // the inserted text stay valid only while later ranges are removed first.
        for (const EntryCut::Range& range : cut.dropped)
            kept.remove(range.from, range.to - range.from);
        EXPECT_EQ(kept, c.kept) << c.what;
        EXPECT_EQ(cut.entries, c.entries) << c.what;
        EXPECT_EQ(cut.characters, c.characters) << c.what;
    }
}

// Counting reads the whole text: a cut counts each text it tries once. Many
// duplicates make the runs between separators far more than the entries, so
// the cut searches well past where they fit.
TEST(FieldLimit, AListFieldCountsEachTextItTriesOnce) {
    QStringList counted;
    const EntryLimit limit{3, 200, [](QChar c) { return c == QLatin1Char(' '); },
                           [&](const QString& text) {
                               counted << text;
                               const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                               return std::size_t(QSet<QString>(pieces.begin(), pieces.end()).size());
                           }};
    const QString repeated = QString(QLatin1Char('a')).repeated(200);
    // 44 runs but five distinct entries: a, b and c fill the limit of 3, so d and e are the two
    // dropped. Each run of 200 just meets the length limit, so no characters are cut.
    const QString inserted = QStringList(40, repeated).join(QLatin1Char(' ')) + QStringLiteral(" b c d e");
    const EntryCut cut = entryCut({}, inserted, {}, limit);
    EXPECT_EQ(cut.entries, 2u);
    // The set is as large as the list only if no text was counted twice.
    EXPECT_EQ(QSet<QString>(counted.begin(), counted.end()).size(), counted.size()) << counted.size();
}

TEST(FieldLimit, AFileNameFieldTakesWhatTheFileNameKeepsInBytes) {
    QLineEdit name;
    limitToFileStem(name);
    name.show();
    name.insert(QString(QLatin1Char('n')).repeated(300));
    EXPECT_EQ(name.text().toUtf8().size(), qsizetype(longestFileStem));
    EXPECT_EQ(QToolTip::text(),
              QStringLiteral("This name holds at most 240 bytes; 60 characters weren't added."));
    // Exactly what the project's file name keeps of it.
    EXPECT_EQ(safeFileName(name.text()), name.text());
    // One byte past the limit, the file name drops the same letter the field would.
    EXPECT_EQ(safeFileName(name.text() + QLatin1Char('n')), name.text());
    name.clear();
    name.insert(letter.repeated(100)); // four bytes each
    // 240 bytes hold 60 of these letters whole, so the cut leaves no part of a letter.
    EXPECT_EQ(name.text(), letter.repeated(qsizetype(longestFileStem / 4)));
}

} // namespace
