#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace vexa::app {

// The commands that menus and other controls ask the main window for. They
// carry no object, except openRecentProject, which carries the project file.
enum class Notification {
    newProject,
    openProject,
    openRecentProject,
    importRides,
    importFromPhotos,
    saveProject,
    saveProjectAs,
    chooseMusic,
    openSettings,
};

QString notificationName(Notification notification);

// The process's one channel for those commands, on the main thread: post()
// delivers to every receiver before it returns, and nothing happens when no
// main window listens.
class NotificationCenter : public QObject {
    Q_OBJECT
  public:
    static NotificationCenter& shared();
    static void post(Notification notification, const QVariant& object = {});

  signals:
    void posted(vexa::app::Notification notification, const QVariant& object);

  private:
    NotificationCenter() = default;
};

} // namespace vexa::app
