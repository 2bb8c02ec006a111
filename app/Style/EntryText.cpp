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

} // namespace vexa::app
