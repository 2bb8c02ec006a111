#include "app/Style/EditIcons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStandardPaths>

namespace vexa::app {

namespace {
// Platforms without a theme of their own (offscreen) search only Qt's resources:
// add the system's icon folders and use Adwaita there.
void findSystemIcons() {
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
        if (!paths.contains(folder)) paths.append(folder);
    }
    QIcon::setThemeSearchPaths(paths);
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QStringLiteral("hicolor")) QIcon::setThemeName(QStringLiteral("Adwaita"));
}
} // namespace

QIcon editIcon(const QString& name) {
    static const bool found = (findSystemIcons(), true);
    (void)found;
    static QHash<QString, QIcon> cache;
    if (const auto found = cache.constFind(name); found != cache.constEnd()) return *found;
    const QIcon source = QIcon::fromTheme(name + QStringLiteral("-symbolic"), QIcon::fromTheme(name));
    const QColor tint = QApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    for (int side : {16, 24, 32, 48}) {
        QPixmap pixmap = source.pixmap(side, side);
        if (pixmap.isNull()) continue;
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tint);
        painter.end();
        icon.addPixmap(pixmap);
    }
    cache.insert(name, icon);
    return icon;
}

} // namespace vexa::app
