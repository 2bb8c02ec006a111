/*
 * Fills the "Open Recent" menu and names its entries. A rebuild takes the list from the settings
 * and hands the whole of it to the title function, which needs it to see shared names. Choosing an
 * entry only posts a notification.
 */
#include "app/Files/RecentProjectsMenu.h"

#include "app/Core/AppSettings.h"
#include "app/Core/Notifications.h"
#include "app/Files/FileText.h"
#include "app/Style/EntryText.h"

#include <QFileInfo>

namespace vexa::app {

QString recentProjectTitle(const QString& file, const QStringList& recents) {
    const QString base = QFileInfo(file).completeBaseName();
    const auto sameName = std::count_if(recents.begin(), recents.end(), [&](const QString& other) {
        return QFileInfo(other).completeBaseName() == base;
    });
    // The count includes `file` itself, which is expected to be in `recents`, so 1 means nobody
    // shares the name.
    if (sameName < 2) return base;
    QString folder = QFileInfo(file).absolutePath();
    // For /home/a/Desktop/Alps/Alps.json the folder is named Alps as well, so the title shows
    // /home/a/Desktop instead.
    if (QFileInfo(folder).fileName() == base) folder = QFileInfo(folder).absolutePath();
    return base + QStringLiteral(" — ") + tildePath(folder);
}

RecentProjectsMenu::RecentProjectsMenu(AppSettings& settings, QWidget* parent)
    : QMenu(QStringLiteral("Open Recent"), parent), settings_(&settings) {
    connect(this, &QMenu::aboutToShow, this, &RecentProjectsMenu::rebuild);
    rebuild();
}

void RecentProjectsMenu::rebuild() {
    // Drops the old items with their connections, so opening the menu again doesn't double them.
    clear();
    if (!settings_) return;
    const QStringList recents = settings_->existingRecents();
    for (const QString& file : recents) {
        QAction* item = addAction(menuEntry(recentProjectTitle(file, recents), fontMetrics()));
        item->setToolTip(file);
        connect(item, &QAction::triggered, this,
                [file] { NotificationCenter::post(Notification::openRecentProject, file); });
    }
    if (!recents.isEmpty()) addSeparator();
    QAction* clearItem = addAction(QStringLiteral("Clear Menu"));
    clearItem->setEnabled(!recents.isEmpty());
    connect(clearItem, &QAction::triggered, this, [this] {
        if (settings_) settings_->setRecentProjects({});
    });
}

} // namespace vexa::app
