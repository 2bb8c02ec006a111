#include "app/Style/EditIcons.h"

#include "app/Style/SymbolIcon.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace vexa::app {

QIcon editIcon(const QString& name) {
    static const bool themed = (useIconTheme(), true);
    (void)themed;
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
    if (!icon.isNull()) cache.insert(name, icon); // a blank is asked again, not kept
    return icon;
}

} // namespace vexa::app
