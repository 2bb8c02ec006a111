#include "app/Style/EntryText.h"

#include "app/Core/ItemText.h"

#include <algorithm>

namespace vexa::app {

int entryRoom(const QFontMetrics& metrics) {
    return 32 * metrics.averageCharWidth();
}

QString shownStart(const QString& text, int room, const QFontMetrics& metrics) {
    // Most characters are a pixel wide at least; a start no wider than the
    // room (characters of no width) has the whole measured.
    const qsizetype enough = std::max(room, 0) + 1;
    if (text.size() <= enough) return text;
    QString start = text.first(enough);
    return metrics.horizontalAdvance(start) > room ? start : text;
}

QString elidedEntry(const QString& text, int room, const QFontMetrics& metrics) {
    return metrics.elidedText(shownStart(text, room, metrics), Qt::ElideRight, room);
}

QString menuEntry(const QString& text, const QFontMetrics& metrics) {
    return menuText(elidedEntry(text, entryRoom(metrics), metrics));
}

} // namespace vexa::app
