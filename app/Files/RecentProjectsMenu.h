#pragma once

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace vexa::app {

class AppSettings;

// The title of a recent project: its name, and where two share a name, the
// folder that holds it ("Alps — ~/Desktop"; a project in a folder of its own
// name is placed by the folder above that).
QString recentProjectTitle(const QString& file, const QStringList& recents);

// "Open Recent": the recent project files that still exist, read anew each
// time the menu opens, and "Clear Menu". Choosing one posts openRecentProject.
class RecentProjectsMenu : public QMenu {
    Q_OBJECT

  public:
    explicit RecentProjectsMenu(AppSettings& settings, QWidget* parent = nullptr);

    // Builds the items from the list as it is now.
    void rebuild();

  private:
    QPointer<AppSettings> settings_;
};

} // namespace vexa::app
