#include "app/Style/EntryText.h"

#include "app/Core/ItemText.h"

#include <algorithm>

namespace vexa::app {

int entryRoom(const QFontMetrics& metrics) {
    return 32 * metrics.averageCharWidth();
}

QString shownStart(const QString& text, int room, const QFontMetrics& metrics) {
    // A start of twice the characters of average width that fill the room
    // mostly shows past it; else one of a character a pixel, as most are a
    // pixel wide at least; a start no wider than the room still (characters
    // of no width) has the whole measured.
    const qsizetype fewest = 2 * std::max(room, 0) / std::max(metrics.averageCharWidth(), 1) + 1;
    for (const qsizetype enough : {fewest, qsizetype(std::max(room, 0)) + 1}) {
        if (text.size() <= enough) return text;
        QString start = text.first(enough);
        if (metrics.horizontalAdvance(start) > room) return start;
    }
    return text;
}

QString elidedEntry(const QString& text, int room, const QFontMetrics& metrics) {
    return metrics.elidedText(shownStart(text, room, metrics), Qt::ElideRight, room);
}

QString menuEntry(const QString& text, const QFontMetrics& metrics) {
    return menuText(elidedEntry(text, entryRoom(metrics), metrics));
}

QString menuEntry(std::string_view text, const QFontMetrics& metrics) {
    // A character takes four bytes at most: as many bytes as characters the
    // room's start is measured from hold them all. Cut where a character starts.
    const int room = entryRoom(metrics);
    std::size_t bytes = 4 * (std::size_t(std::max(room, 0)) + 1);
    if (text.size() > bytes) {
        while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
            --bytes;
        const QString converted = QString::fromUtf8(text.data(), qsizetype(bytes));
        const QString start = shownStart(converted, room, metrics);
        // A start as long as what was converted may show whole (characters of no width).
        if (start.size() < converted.size()) return menuText(metrics.elidedText(start, Qt::ElideRight, room));
    }
    return menuEntry(QString::fromUtf8(text.data(), qsizetype(text.size())), metrics);
}

} // namespace vexa::app
