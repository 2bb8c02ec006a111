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

// The theme icon a symbol maps to; empty when only the bundled drawing serves.
QString themeIconName(const QString& symbol);

// Uses Adwaita when the platform names no icon theme of its own.
void useIconTheme();

} // namespace vexa::app
