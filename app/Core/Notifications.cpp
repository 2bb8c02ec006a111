/*
 * Gives each command a text name and carries commands from whoever posts them to whoever is
 * connected. post() needs no instance: it fetches the one shared object, which is made on first
 * use, and emits its signal there, so a poster and a receiver know only the command and its
 * optional value.
 */
#include "app/Core/Notifications.h"

namespace vexa::app {

QString notificationName(Notification notification) {
    switch (notification) {
    case Notification::newProject:
        return QStringLiteral("newProject");
    case Notification::openProject:
        return QStringLiteral("openProject");
    case Notification::openRecentProject:
        return QStringLiteral("openRecentProject");
    case Notification::importRides:
        return QStringLiteral("importRides");
    case Notification::importFromPhotos:
        return QStringLiteral("importFromPhotos");
    case Notification::saveProject:
        return QStringLiteral("saveProject");
    case Notification::saveProjectAs:
        return QStringLiteral("saveProjectAs");
    case Notification::chooseMusic:
        return QStringLiteral("chooseMusic");
    case Notification::openSettings:
        return QStringLiteral("openSettings");
    }
    return {};
}

NotificationCenter& NotificationCenter::shared() {
    // Held by pointer and not deleted, so the object stays usable while other statics are
    // destroyed at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::post(Notification notification, const QVariant& object) {
    emit shared().posted(notification, object);
}

} // namespace vexa::app
