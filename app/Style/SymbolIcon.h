#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace vexa::app {

// Icons by the symbol names the views use ("film", "music.note", "xmark.circle.fill"):
// the freedesktop theme's icon (Adwaita) where it has one, else a drawing that
// ships with the editor. Tinted with `color` (the palette's text colour when
// invalid), so the theme's dark symbolic icons read on the dark window.
QIcon symbolIcon(const QString& symbol, const QColor& color = {});

// `source` drawn in `color` alone: each size and mode is drawn when first asked
// for and kept, as a view asks for one or two of the many sizes an icon could have.
QIcon tintedIcon(const QIcon& source, const QColor& color);

// The theme icon a symbol maps to; empty when only the bundled drawing serves.
QString themeIconName(const QString& symbol);

// Where the drawing that ships for a symbol is, or would be.
QString bundledSymbolPath(const QString& symbol);

// Uses Adwaita when the platform names no icon theme of its own, and searches the
// system's icon folders too; the lookups call it themselves before their first icon.
void useIconTheme();

} // namespace vexa::app
