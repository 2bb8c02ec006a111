#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace vexa::app {

// Tells when what the sidebar says about where files lie may have changed: a
// folder holding shown files changed, or a volume was mounted or unmounted
// (a card pulled out turns its files missing).
class PlaceWatch : public QObject {
    Q_OBJECT

  public:
    explicit PlaceWatch(QObject* parent = nullptr);

    // Watches the folders of these files, and only these.
    void watchFoldersOf(const QStringList& files);
    QStringList watchedFolders() const { return folders_.directories(); }
    // Compares the mounted volumes with the last look; the timer calls it.
    void checkMounts();

  signals:
    void changed();

  private:
    QFileSystemWatcher folders_;
    QStringList mounts_;
    QTimer mountTimer_;
};

} // namespace vexa::app
