#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <vector>

namespace vexa::app {

// How a list field's text splits into entries, and the most its list keeps.
struct EntryLimit {
    std::size_t most = 0;
    // The characters between two separators that an entry keeps.
    std::size_t longestEntry = 0;
    // Separators are characters of the basic plane.
    bool (*separates)(QChar) = nullptr;
    // The entries of a text as its list keeps them, duplicates and empty ones left out.
    std::function<std::size_t(const QString&)> count;
};
// What a list field keeps of `inserted`, put in between `before` and `after`:
// the UTF-16 ranges of `inserted` it drops, last first, and what they held.
struct EntryCut {
    struct Range {
        qsizetype from = 0;
        qsizetype to = 0;
    };
    std::vector<Range> dropped;
    std::size_t entries = 0;    // whole entries left out past the most
    std::size_t characters = 0; // characters left out of entries too long
};
EntryCut entryCut(const QString& before, const QString& inserted, const QString& after,
                  const EntryLimit& limit);

// One entry of an insertion: its UTF-16 units [from, to) between separators,
// of which [from, keptTo) fit the entry's longest together with what the
// entry has of the text before and after the insertion.
struct EntrySpan {
    qsizetype from = 0;
    qsizetype to = 0;
    qsizetype keptTo = 0;
};
struct EntrySpans {
    std::vector<EntrySpan> entries;
    std::size_t charactersDropped = 0; // those past each entry's kept units
};
EntrySpans entrySpans(QStringView before, QStringView inserted, QStringView after, const EntryLimit& limit);

// How many of an insertion's entries a list past its most keeps (all of
// them within it), and the entries of the whole text that leaves out.
struct EntriesKept {
    std::size_t entries = 0;
    std::size_t leftOut = 0;
};
EntriesKept entriesKept(const QString& before, QStringView inserted, const QString& after,
                        const std::vector<EntrySpan>& spans, const EntryLimit& limit);

// Where an insertion cut after its first `kept` entries ends: at the last
// entry kept, without the separators after it but one that keeps a
// following text apart.
qsizetype keptEnd(const std::vector<EntrySpan>& spans, std::size_t kept, qsizetype insertedSize,
                  bool followingJoins);
// The text with the insertion's kept units before `end`.
QString keptText(QStringView before, QStringView inserted, const std::vector<EntrySpan>& spans, qsizetype end,
                 QStringView after);

// Where an insertion's kept units before `end` stop within `room` characters,
// and the kept characters past it.
struct KeptEnd {
    qsizetype end = 0;
    std::size_t charactersDropped = 0;
};
KeptEnd endWithinCharacters(QStringView inserted, const std::vector<EntrySpan>& spans, qsizetype end,
                            std::size_t room);

// The ranges of an insertion of `insertedSize` units it drops, last first:
// its entries' units past those kept and all from `end` on.
std::vector<EntryCut::Range> droppedRanges(const std::vector<EntrySpan>& spans, qsizetype end,
                                           qsizetype insertedSize);

} // namespace vexa::app
