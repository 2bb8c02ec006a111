#include "app/Style/EntryText.h"

#include "app/Core/ItemText.h"

#include <algorithm>
#include <array>
#include <string>

namespace vexa::app {

int entryRoom(const QFontMetrics& metrics) {
    return 32 * metrics.averageCharWidth();
}

namespace {

// The starts of a text measured before the whole: twice the characters of
// average width that fill the room mostly show past it; else one of a
// character a pixel, as most are a pixel wide at least.
std::array<qsizetype, 2> startSizes(int room, const QFontMetrics& metrics) {
    const qsizetype fewest = 2 * std::max(room, 0) / std::max(metrics.averageCharWidth(), 1) + 1;
    return {fewest, qsizetype(std::max(room, 0)) + 1};
}

} // namespace

QString shownStart(const QString& text, int room, const QFontMetrics& metrics) {
    // A start no wider than the room still (characters of no width) has the
    // whole measured.
    for (const qsizetype enough : startSizes(room, metrics)) {
        if (text.size() <= enough) return text;
        QString start = text.first(enough);
        if (metrics.horizontalAdvance(start) > room) return start;
    }
    return text;
}

QString elidedEntry(const QString& text, int room, const QFontMetrics& metrics) {
    // As shownStart, but each start is shaped once: its elision differs from
    // it only where it is wider than the room, and is then the whole text's.
    for (const qsizetype enough : startSizes(room, metrics)) {
        if (text.size() <= enough) break;
        const QString start = text.first(enough);
        QString elided = metrics.elidedText(start, Qt::ElideRight, room);
        if (elided != start) return elided;
    }
    return metrics.elidedText(text, Qt::ElideRight, room);
}

QString menuEntry(const QString& text, const QFontMetrics& metrics) {
    return menuText(elidedEntry(text, entryRoom(metrics), metrics));
}

QString menuEntry(std::string_view text, const QFontMetrics& metrics) {
    return menuEntry({text}, metrics);
}

QString menuEntry(std::initializer_list<std::string_view> parts, const QFontMetrics& metrics) {
    // A character takes four bytes at most: as many bytes as characters the
    // room's start is measured from hold them all.
    const int room = entryRoom(metrics);
    const std::size_t most = 4 * (std::size_t(std::max(room, 0)) + 1);
    std::string joined;
    std::size_t size = 0;
    for (const std::string_view part : parts) {
        size += part.size();
        if (joined.size() <= most) joined.append(part.substr(0, most + 1 - joined.size()));
    }
    if (size > most) {
        std::size_t bytes = most; // cut where a character starts
        while (bytes > 0 && (static_cast<unsigned char>(joined[bytes]) & 0xC0) == 0x80)
            --bytes;
        const QString converted = QString::fromUtf8(joined.data(), qsizetype(bytes));
        const QString elided = elidedEntry(converted, room, metrics);
        if (elided != converted) return menuText(elided);
        // What was converted shows whole (characters of no width): the whole is measured.
        joined.clear();
        for (const std::string_view part : parts)
            joined.append(part);
    }
    return menuEntry(QString::fromUtf8(joined.data(), qsizetype(joined.size())), metrics);
}

} // namespace vexa::app
