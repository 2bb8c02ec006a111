/*
 * Checks the arithmetic that cuts an insertion into a list of entries down to limits on length and
 * number. Each test is a table of texts and expected offsets. entrySpans comes first and finds the
 * entries of the insertion with the part of each that is kept; the other functions take those
 * spans to count entries, choose an end, build the text or list the ranges to remove. Offsets are
 * in QString units, while room and losses are counted in characters.
 */
#include "app/Style/EntryCut.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace vexa::app;

namespace {

// One character but two QString units, so it shows where the two counts differ.
const QString planeLetter = QString::fromUtf8("\xF0\x9D\x90\x80"); // a letter beyond the basic plane

// Hashtag `n` of `length` characters, and a link of `length` characters.
QString hashtagOf(int n, int length) {
    // Pads the number with zeros to fill the length: hashtagOf(1, 5) is h0001. Different numbers
    // give different entries of equal length.
    return QStringLiteral("h%1").arg(n, length - 1, 10, QLatin1Char('0'));
}
QString linkOf(int length) {
    const QString start = QStringLiteral("https://rides.example.com/enduro/2026/");
    // The length must be at least that of the start, as a negative repeat adds nothing. Links of
    // two lengths share their beginning, so the longer one cut equals the shorter.
    return start + QString(QLatin1Char('r')).repeated(length - start.size());
}
QString spaced(const QStringList& entries) {
    return entries.join(QLatin1Char(' '));
}

// At most `most` entries of at most 200 characters, split at spaces, duplicates counted once.
EntryLimit spacedLimit(std::size_t most) {
    // The separator test, the 200 characters for one entry and the distinct count travel together,
    // so the functions under test need no idea of what an entry is.
    return {most, 200, [](QChar c) { return c == QLatin1Char(' '); },
            [](const QString& text) {
                const QStringList entries = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                return std::size_t(QSet<QString>(entries.begin(), entries.end()).size());
            }};
}

// Lays the spans out flat, three numbers for each, so that a whole result compares with one list.
std::vector<qsizetype> spanEnds(const std::vector<EntrySpan>& spans) {
    std::vector<qsizetype> ends;
    for (const EntrySpan& span : spans)
        ends.insert(ends.end(), {span.from, span.to, span.keptTo});
    return ends;
}

// An entry's 200 characters include what already touches it on either side. With 150 before and 30
// after, an insertion of 100 keeps 20 and drops 80. With 120 after, it keeps 80, so a link from
// 201 to 301 is kept to 281.
TEST(EntryCut, AnInsertionsEntriesKeepTheirLongestWithWhatTheyHaveAroundIt) {
    struct Case {
        const char* what;
        QString before, inserted, after;
        std::vector<qsizetype> spans; // from, to, keptTo of each
        std::size_t dropped;
    };
    const QString t1 = hashtagOf(1, 200), t2 = hashtagOf(2, 200);
    const Case cases[] = {
        {"hashtags at their longest",
         {},
         spaced({t1, t2, hashtagOf(3, 200)}),
         {},
         {0, 200, 200, 201, 401, 401, 402, 602, 602},
         0},
        {"separators around", {}, QStringLiteral("  ") + t1 + QStringLiteral("  "), {}, {2, 202, 202}, 0},
        {"a link past its longest", {}, spaced({linkOf(300), t2}), {}, {0, 300, 200, 301, 501, 501}, 100},
        {"starting in an entry",
         hashtagOf(1, 150),
         spaced({linkOf(100), t2}),
         {},
         {0, 100, 50, 101, 301, 301},
         50},
        {"ending in an entry that goes on",
         {},
         spaced({t1, linkOf(100)}),
         hashtagOf(1, 120),
         {0, 200, 200, 201, 301, 281},
         20},
        {"inside one entry", hashtagOf(1, 150), linkOf(100), hashtagOf(2, 30), {0, 100, 20}, 80},
        {"inside a full entry", t1, linkOf(100), {}, {0, 100, 0}, 100},
        {"letters beyond the basic plane", {}, planeLetter.repeated(250), {}, {0, 500, 400}, 50},
    };
    // For the letters of two units, 250 of them span 500 units; 200 are kept, which ends at 400,
    // and the loss is 50 characters, not 100.
    for (const Case& c : cases) {
        const EntrySpans spans = entrySpans(c.before, c.inserted, c.after, spacedLimit(3));
        EXPECT_EQ(spanEnds(spans.entries), c.spans) << c.what;
        EXPECT_EQ(spans.charactersDropped, c.dropped) << c.what;
    }
}

// Entries already around the insertion use up the limit too: with a most of 3, one before and one
// after leave room for 1 of 3. Repeats cost nothing, so six copies of one hashtag and two others
// make 8 entries kept.
TEST(EntryCut, AListPastItsMostKeepsTheMostEntriesThatFit) {
    struct Case {
        const char* what;
        std::size_t most;
        QString before, inserted, after;
        std::size_t kept, leftOut;
    };
    QStringList tags;
    for (int i = 0; i < 1500; ++i)
        tags << hashtagOf(i, 200);
    const QString t1 = tags[0], t2 = tags[1], t3 = tags[2], t4 = tags[3], t5 = tags[4];
    const Case cases[] = {
        {"within the most", 3, {}, spaced({t1, t2, t3}), {}, 3, 0},
        {"past the most", 3, {}, spaced({t1, t2, t3, t4, t5}), {}, 3, 2},
        {"duplicates counted once", 3, {}, spaced({t1, t1, t1, t1, t1, t1, t2, t3, t4}), {}, 8, 1},
        {"entries around it", 3, t4 + QLatin1Char(' '), spaced({t1, t2, t3}), QLatin1Char(' ') + t5, 1, 2},
        {"a text after it joining", 3, {}, spaced({t1, t2, t3, t4}) + QLatin1Char(' '), linkOf(200), 2, 2},
        {"1,500 hashtags for a most of 1,000", 1000, {}, spaced(tags), {}, 1000, 500},
    };
    // The same limit goes to both calls, as the spans are only right for the limit they were found
    // with.
    for (const Case& c : cases) {
        const EntryLimit limit = spacedLimit(c.most);
        const EntrySpans spans = entrySpans(c.before, c.inserted, c.after, limit);
        const EntriesKept kept = entriesKept(c.before, c.inserted, c.after, spans.entries, limit);
        EXPECT_EQ(kept.entries, c.kept) << c.what;
        EXPECT_EQ(kept.leftOut, c.leftOut) << c.what;
    }
}

// The text before and after is never cut: the link before has 250 characters, over the limit, and
// stays whole in each expected text.
TEST(EntryCut, ACutTextEndsAtItsLastEntryKept) {
    struct Case {
        const char* what;
        QString inserted, after;
        std::size_t kept;
        bool followingJoins;
        QString text;
    };
    const QString t1 = hashtagOf(1, 200), t2 = hashtagOf(2, 200), before = linkOf(250) + QLatin1Char(' ');
    const QString twoSpaces = QStringLiteral("  ");
    const Case cases[] = {
        {"after two",
         t1 + twoSpaces + t2 + twoSpaces + hashtagOf(3, 200),
         {},
         2,
         false,
         before + t1 + twoSpaces + t2},
        {"a text after it joining", t1 + twoSpaces + t2 + twoSpaces, linkOf(100), 1, true,
         before + t1 + QLatin1Char(' ') + linkOf(100)},
        {"none", spaced({t1, t2}), twoSpaces, 0, false, before + twoSpaces},
        {"none, a text after it joining", spaced({t1, t2}), linkOf(100), 0, true, before + linkOf(100)},
        {"a link past its longest", spaced({linkOf(300), t2}), {}, 1, false, before + linkOf(300).first(200)},
    };
    for (const Case& c : cases) {
        const EntrySpans spans = entrySpans(before, c.inserted, c.after, spacedLimit(3));
        // When the text after would run into the last entry kept, one separator stays between
        // them, so two spaces shrink to one; otherwise the text ends with the entry itself.
        const qsizetype end = keptEnd(spans.entries, c.kept, c.inserted.size(), c.followingJoins);
        EXPECT_EQ(keptText(before, c.inserted, spans.entries, end, c.after), c.text) << c.what;
    }
}

// Units that an entry does not keep use no room and are not counted as dropped again. For a link
// of 300 kept to 200 and a room of 250, the link takes 200, the space 1 and the next entry 49,
// which ends at 350; of 501 units, 151 are dropped.
TEST(EntryCut, WhatIsKeptStopsWithinItsRoomInCharacters) {
    struct Case {
        const char* what;
        QString inserted;
        qsizetype end;
        std::size_t room;
        qsizetype keptEnd;
        std::size_t dropped;
    };
    const QString t1 = hashtagOf(1, 200), withTail = spaced({linkOf(300), hashtagOf(2, 200)});
    const Case cases[] = {
        {"within it", spaced({t1, t1}), 401, 401, 401, 0},
        {"in separators", t1 + QString(QLatin1Char(' ')).repeated(50), 250, 220, 220, 30},
        {"before a cut", t1 + QString(QLatin1Char(' ')).repeated(50), 230, 220, 220, 10},
        {"no room", t1, 200, 0, 0, 200},
        {"past an entry's units not kept", withTail, 501, 250, 350, 151},
        {"letters beyond the basic plane", planeLetter.repeated(100), 200, 60, 120, 40},
    };
    for (const Case& c : cases) {
        const EntrySpans spans = entrySpans({}, c.inserted, {}, spacedLimit(3));
        const KeptEnd kept = endWithinCharacters(c.inserted, spans.entries, c.end, c.room);
        EXPECT_EQ(kept.end, c.keptEnd) << c.what;
        EXPECT_EQ(kept.charactersDropped, c.dropped) << c.what;
    }
}

// Ranges come last first, so removing one does not move those still to be removed. Ranges that
// touch are joined: an end at 300, where a link kept to 200 stops, gives one range from 200 to 752
// instead of two.
TEST(EntryCut, TheRangesDroppedAreEntriesUnitsNotKeptAndAllFromTheEnd) {
    struct Case {
        const char* what;
        QString inserted;
        qsizetype end;
        std::vector<qsizetype> ranges; // from, to of each, last first
    };
    const QString t1 = hashtagOf(1, 200), links = spaced({linkOf(300), hashtagOf(2, 200), linkOf(250)});
    const Case cases[] = {
        {"nothing", spaced({t1, t1}), 401, {}},
        {"entries' units past their longest", links, 752, {702, 752, 200, 300}},
        {"from an entry's end, with its units not kept", links, 300, {200, 752}},
        {"from a separator", links, 301, {301, 752, 200, 300}},
        {"from inside an entry kept", links, 400, {400, 752, 200, 300}},
        {"from inside an entry, past its units kept", links, 250, {200, 752}},
    };
    for (const Case& c : cases) {
        const EntrySpans spans = entrySpans({}, c.inserted, {}, spacedLimit(3));
        std::vector<qsizetype> ranges;
        for (const EntryCut::Range& range : droppedRanges(spans.entries, c.end, c.inserted.size()))
            ranges.insert(ranges.end(), {range.from, range.to});
        EXPECT_EQ(ranges, c.ranges) << c.what;
    }
}

} // namespace
