/*
 * Fills the File menu from top to bottom with actions that share one pattern: title, shortcut,
 * optional icon, and a notification posted when triggered. No command does its work here, so
 * adding one needs a Notification value that something else listens for. The settings are passed
 * on to the recent projects submenu and not used otherwise.
 */
#include "app/Window/FileMenu.h"

#include "app/Core/ItemText.h"
#include "app/Core/Notifications.h"
#include "app/Files/RecentProjectsMenu.h"

#include <QIcon>
#include <QMenu>
#include <QMenuBar>

namespace vexa::app {

namespace {

void addCommand(QMenu& menu, const QString& title, const QKeySequence& keys, Notification notification,
                const QString& iconName = {}) {
    // The menu owns the action it creates here. Its object name comes from the notification, so
    // the action can be found without relying on the translated title.
    QAction* action = menu.addAction(menuText(title));
    action->setShortcut(keys);
    action->setObjectName(notificationName(notification));
    if (!iconName.isEmpty()) action->setIcon(QIcon::fromTheme(iconName));
    // The notification is captured by value because the lambda runs long after this call has
    // returned.
    QObject::connect(action, &QAction::triggered, action,
                     [notification] { NotificationCenter::post(notification); });
}

} // namespace

QMenu* addFileMenu(QMenuBar& menuBar, AppSettings& settings) {
    QMenu* menu = menuBar.addMenu(QObject::tr("&File"));
    menu->setObjectName(QStringLiteral("fileMenu"));
    addCommand(*menu, QObject::tr("New Project"), QKeySequence(Qt::CTRL | Qt::Key_N),
               Notification::newProject, QStringLiteral("document-new"));
    addCommand(*menu, QObject::tr("Open Project…"), QKeySequence(Qt::CTRL | Qt::Key_O),
               Notification::openProject, QStringLiteral("document-open"));
    // Given the menu as parent because addMenu does not take ownership of a submenu.
    menu->addMenu(new RecentProjectsMenu(settings, menu));
    menu->addSeparator();
    addCommand(*menu, QObject::tr("Import Rides & Photos…"), QKeySequence(Qt::CTRL | Qt::Key_I),
               Notification::importRides, QStringLiteral("document-import"));
    addCommand(*menu, QObject::tr("Import from Photos…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
               Notification::importFromPhotos);
    menu->addSeparator();
    addCommand(*menu, QObject::tr("Save Project"), QKeySequence(Qt::CTRL | Qt::Key_S),
               Notification::saveProject, QStringLiteral("document-save"));
    addCommand(*menu, QObject::tr("Save Project As…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
               Notification::saveProjectAs, QStringLiteral("document-save-as"));
    return menu;
}

} // namespace vexa::app
