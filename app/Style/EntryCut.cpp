#include "app/Style/EntryCut.h"

#include <algorithm>
#include <optional>

namespace vexa::app {
namespace {

// The UTF-16 units of the character starting at unit `i` of `text`.
qsizetype unitsOfCharacterAt(QStringView text, qsizetype i) {
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// The UTF-16 units of the first `characters` characters of `text`.
qsizetype unitsOfCharacters(QStringView text, std::size_t characters) {
    qsizetype i = 0;
    for (; characters > 0 && i < text.size(); --characters)
        i += unitsOfCharacterAt(text, i);
    return i;
}

std::size_t charactersIn(QStringView text) {
    std::size_t count = 0;
    for (qsizetype i = 0; i < text.size(); i += unitsOfCharacterAt(text, i))
        ++count;
    return count;
}

std::size_t lessOrNone(std::size_t room, std::size_t taken) {
    return room > taken ? room - taken : 0;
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
std::size_t trailingEntry(QStringView text, bool (*separates)(QChar)) {
    qsizetype from = text.size();
    while (from > 0 && !separates(text[from - 1]))
        --from;
    return charactersIn(text.sliced(from));
}
std::size_t leadingEntry(QStringView text, bool (*separates)(QChar)) {
    qsizetype to = 0;
    while (to < text.size() && !separates(text[to]))
        ++to;
    return charactersIn(text.first(to));
}

// Whether a text put after a cut would join the last entry kept.
bool joinsLastEntry(QStringView after, bool (*separates)(QChar)) {
    return !after.isEmpty() && !separates(after.front());
}

// Calls `visit(from, to)` for each run of units before `end` the spans keep, in order.
template <typename Visit> void forKeptRuns(const std::vector<EntrySpan>& spans, qsizetype end, Visit visit) {
    qsizetype from = 0;
    for (const EntrySpan& span : spans) {
        if (span.keptTo >= end) break;
        if (from < span.keptTo) visit(from, span.keptTo);
        from = std::min(span.to, end);
    }
    if (from < end) visit(from, end);
}

} // namespace

EntrySpans entrySpans(QStringView before, QStringView inserted, QStringView after, const EntryLimit& limit) {
    EntrySpans found;
    const std::size_t startsIn = trailingEntry(before, limit.separates);
    const std::size_t goesOnInto = leadingEntry(after, limit.separates);
    for (qsizetype i = 0; i < inserted.size();) {
        if (limit.separates(inserted[i])) {
            ++i;
            continue;
        }
        EntrySpan span{i, i, i};
        std::size_t room = lessOrNone(limit.longestEntry, i == 0 ? startsIn : 0);
        std::size_t characters = 0;
        while (i < inserted.size() && !limit.separates(inserted[i])) {
            i += unitsOfCharacterAt(inserted, i);
            if (++characters <= room) span.keptTo = i;
        }
        span.to = i;
        // The entry the insertion ends in goes on into what follows it.
        if (span.to == inserted.size() && goesOnInto > 0) {
            room = lessOrNone(room, goesOnInto);
            span.keptTo =
                span.from + unitsOfCharacters(inserted.sliced(span.from), std::min(characters, room));
        }
        found.charactersDropped += characters - std::min(characters, room);
        found.entries.push_back(span);
    }
    return found;
}

EntriesKept entriesKept(const QString& before, QStringView inserted, const QString& after,
                        const std::vector<EntrySpan>& spans, const EntryLimit& limit) {
    const QString whole = keptText(before, inserted, spans, inserted.size(), after);
    if (pieces(whole, limit.separates) <= limit.most) return {spans.size(), 0};
    const std::size_t all = limit.count(whole);
    if (all <= limit.most) return {spans.size(), 0};
    const bool followingJoins = joinsLastEntry(after, limit.separates);
    // Counting reads the whole text: each number of entries is counted once.
    const auto entriesKeeping = [&](std::size_t kept) {
        return limit.count(
            keptText(before, inserted, spans, keptEnd(spans, kept, inserted.size(), followingJoins), after));
    };
    // The most entries whose text fits; none always stands, all never do.
    // Counting is slow on a long text: the runs of characters between
    // separators, never fewer than the entries, give a number that fits,
    // and the search goes on from there in growing steps.
    std::size_t low = 0, high = spans.size();
    std::optional<std::size_t> lowEntries;
    std::size_t runs = pieces(before, limit.separates) + pieces(after, limit.separates);
    for (std::size_t next = 0; next + 1 < high; ++next) {
        runs += spans[next].keptTo > spans[next].from ? 1 : 0;
        if (runs > limit.most) break;
        low = next + 1;
    }
    const auto tries = [&](std::size_t kept) {
        const std::size_t entries = entriesKeeping(kept);
        if (entries > limit.most) {
            high = kept;
            return false;
        }
        low = kept;
        lowEntries = entries;
        return true;
    };
    for (std::size_t step = 1; low + step < high; step *= 2)
        if (!tries(low + step)) break;
    while (high - low > 1)
        tries((low + high) / 2);
    return {low, all - (lowEntries ? *lowEntries : entriesKeeping(low))};
}

qsizetype keptEnd(const std::vector<EntrySpan>& spans, std::size_t kept, qsizetype insertedSize,
                  bool followingJoins) {
    if (kept == 0) return 0;
    const qsizetype end = spans[kept - 1].to;
    return end + (followingJoins && end < insertedSize ? 1 : 0);
}

QString keptText(QStringView before, QStringView inserted, const std::vector<EntrySpan>& spans, qsizetype end,
                 QStringView after) {
    QString text;
    text.reserve(before.size() + end + after.size());
    text.append(before);
    forKeptRuns(spans, end,
                [&](qsizetype from, qsizetype to) { text.append(inserted.sliced(from, to - from)); });
    text.append(after);
    return text;
}

KeptEnd endWithinCharacters(QStringView inserted, const std::vector<EntrySpan>& spans, qsizetype end,
                            std::size_t room) {
    KeptEnd kept{end, 0};
    forKeptRuns(spans, end, [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; i += unitsOfCharacterAt(inserted, i)) {
            if (kept.charactersDropped > 0 || room == 0) {
                if (kept.charactersDropped++ == 0) kept.end = i;
            } else {
                --room;
            }
        }
    });
    return kept;
}

std::vector<EntryCut::Range> droppedRanges(const std::vector<EntrySpan>& spans, qsizetype end,
                                           qsizetype insertedSize) {
    std::vector<EntryCut::Range> dropped;
    auto span = spans.rbegin();
    while (span != spans.rend() && span->keptTo >= end)
        ++span;
    // An entry's units past those kept that reach the end join what is dropped from it.
    qsizetype from = end;
    if (span != spans.rend() && span->to >= end) from = (span++)->keptTo;
    if (from < insertedSize) dropped.push_back({from, insertedSize});
    for (; span != spans.rend(); ++span)
        if (span->keptTo < span->to) dropped.push_back({span->keptTo, span->to});
    return dropped;
}

EntryCut entryCut(const QString& before, const QString& inserted, const QString& after,
                  const EntryLimit& limit) {
    EntryCut cut;
    // An entry stops at its longest: what was put in past it is dropped.
    const EntrySpans spans = entrySpans(before, inserted, after, limit);
    // Past the most entries the insertion is cut before an entry.
    const EntriesKept kept = entriesKept(before, inserted, after, spans.entries, limit);
    const qsizetype end = kept.leftOut > 0 ? keptEnd(spans.entries, kept.entries, inserted.size(),
                                                     joinsLastEntry(after, limit.separates))
                                           : inserted.size();
    // Separators alone take no room an entry needs, and no more than the most entries would.
    const std::size_t longest = limit.most * (limit.longestEntry + 1);
    const KeptEnd within = endWithinCharacters(
        inserted, spans.entries, end, lessOrNone(longest, charactersIn(before) + charactersIn(after)));
    cut.dropped = droppedRanges(spans.entries, within.end, inserted.size());
    cut.entries = kept.leftOut;
    cut.characters = spans.charactersDropped + within.charactersDropped;
    return cut;
}

} // namespace vexa::app
