#pragma once

#include <QFontMetrics>
#include <QString>
#include <initializer_list>
#include <string_view>

namespace vexa::app {

// The rider's own names, labels and links in menus and lists: text of any
// length, each entry one line no wider than a screen holds.

// The widest an entry of the rider's text is drawn in a menu.
int entryRoom(const QFontMetrics& metrics);
// The start of `text` that decides how it shows in `room`: where the text is
// wider than the room, only as much as shows is shaped, as a label of
// thousands of characters would otherwise be shaped whole on every measure.
QString shownStart(const QString& text, int room, const QFontMetrics& metrics);
// `text` shortened at its end with an ellipsis to `room`.
QString elidedEntry(const QString& text, int room, const QFontMetrics& metrics);
// A menu entry showing `text`: shortened to entryRoom(), each "&" shown, not
// taken as a mnemonic.
QString menuEntry(const QString& text, const QFontMetrics& metrics);
// The same of UTF-8 `text`, of which no more is converted than shows.
QString menuEntry(std::string_view text, const QFontMetrics& metrics);
// The same of UTF-8 `parts` joined, of which no more is joined than shows.
QString menuEntry(std::initializer_list<std::string_view> parts, const QFontMetrics& metrics);

} // namespace vexa::app
