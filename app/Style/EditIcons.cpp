/*
 * Looks up a theme icon by name, tints it in the application's window text colour and keeps it for
 * later calls.
 */
#include "app/Style/EditIcons.h"

#include "app/Style/SymbolIcon.h"

#include <QApplication>
#include <QHash>
#include <QPalette>

namespace vexa::app {

QIcon editIcon(const QString& name) {
    // The comma expression runs `useIconTheme` once, on the first call, before the lookup below.
    static const bool themed = (useIconTheme(), true);
    (void)themed;
    static QHash<QString, QIcon> cache;
    if (const auto found = cache.constFind(name); found != cache.constEnd()) return *found;
    const QIcon icon =
        tintedIcon(QIcon::fromTheme(name + QStringLiteral("-symbolic"), QIcon::fromTheme(name)),
                   QApplication::palette().color(QPalette::WindowText));
    if (!icon.isNull()) cache.insert(name, icon); // a blank is asked again, not kept
    return icon;
}

} // namespace vexa::app
