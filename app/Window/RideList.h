#pragma once

#include "Core/UUID.h"
#include "app/Files/FileLocation.h"
#include "app/Window/LaunchOptions.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>

class QLabel;
class QScrollArea;
class QToolBar;
class QVBoxLayout;

namespace vexa::app {

class ActivityItem;
class AppModel;
class MissingRow;
class StopProgressRow;
class PhotoColumn;
class PhotoItem;
class PlaceWatch;
class PostColumn;
class RideItem;
class SpinnerRow;
class TreeRow;

// The sidebar: the project's media in sections (Rides, Data, Photos, Music,
// Publish, Exports), rows for work under way, the rows' menus and the list
// selection. Rows are kept per item and only the changed ones are made, so a
// model change costs little however many items the project holds; photos and
// posts, which may be thousands, have rows only while in view.
class RideList : public QWidget {
    Q_OBJECT
  public:
    // The most activity rows made in one turn of the event loop.
    static constexpr size_t activityRowsPerTurn = 20;

    RideList(AppModel& model, const LaunchOptions& options, QWidget* parent = nullptr);
    ~RideList() override;

    // The Import and Project menus of the window's toolbar.
    void addToolbarMenus(QToolBar& toolbar);

    bool isExpanded(const UUID& id) const;
    void setExpanded(const UUID& id, bool expanded);

    // What is on screen, for tests.
    QStringList sectionTitles() const;
    TreeRow* row(const UUID& id) const;
    QStringList progressTexts() const;
    QMenu* menuFor(const UUID& id);
    // Every file row reads its size and place again (a folder or mount changed).
    void refreshPlaces();

  signals:
    void importRequested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    struct Section;

    Section& addSection(const QString& title);
    void syncRides();
    void syncActivities();
    void syncPhotos();
    void syncMusic();
    void syncPosts();
    void syncExports();
    void syncProgress();
    void syncSelection();
    void syncVisibility();
    void watchShownFolders();
    TreeRow* makeRideRow(RideItem& ride);
    TreeRow* makeActivityRow(ActivityItem& activity);
    TreeRow* makePhotoRow(PhotoItem& photo, QWidget* parent);
    // The row of an entry kept while its file is missing.
    MissingRow* makeMissingRow(const UUID& id, const QString& file, QWidget* parent);
    // Expansion, the context menu and, where the item `selects`, selection on press.
    void connectItemRow(TreeRow* row, const UUID& id, bool selects);
    // Scrolls the list so the selected row is in view; false while it has no row.
    bool showSelected(const UUID& id);
    // Puts a section's rows in `order`, moving only those out of place.
    void placeRows(Section& section, const std::vector<QWidget*>& order);
    void moveSelection(int step);
    // The files of a tree row: (path, symbol) pairs.
    QWidget* fileList(QWidget* parent, const std::vector<std::pair<QString, QString>>& files) const;
    std::function<FileLocation(const QString&)> locator() const;

    void fillRideMenu(QMenu& menu, RideItem& ride);
    void fillActivityMenu(QMenu& menu, ActivityItem& activity);
    void fillPhotoMenu(QMenu& menu, PhotoItem& photo);

    AppModel& model_;
    // "--expand-files", read once: an import of ten thousand photos gives ten
    // thousand arguments, and every photo row asks.
    const bool expandFiles_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* sections_;
    std::vector<std::unique_ptr<Section>> sectionList_;
    Section* rides_ = nullptr;
    Section* data_ = nullptr;
    Section* photos_ = nullptr;
    Section* music_ = nullptr;
    Section* posts_ = nullptr;
    Section* exports_ = nullptr;
    // The exports folder is listed again only when it or the exports revision changes.
    std::optional<std::pair<QString, int64_t>> exportsKey_;
    std::map<UUID, TreeRow*> rideRows_;
    std::map<UUID, TreeRow*> activityRows_;
    // Calls syncActivities again on the next turn while activities wait for a row.
    QTimer activitiesLeft_;
    // The rows of rides and activities kept while their files are missing, after the loaded ones.
    std::map<UUID, MissingRow*> keptRideRows_;
    std::map<UUID, MissingRow*> keptActivityRows_;
    PhotoColumn* photoColumn_ = nullptr;
    PostColumn* postColumn_ = nullptr;
    std::set<UUID> expanded_;
    QWidget* progress_ = nullptr;
    StopProgressRow* copyRow_ = nullptr;
    SpinnerRow* photosRow_ = nullptr;
    SpinnerRow* telemetryRow_ = nullptr;
    SpinnerRow* lineUpRow_ = nullptr;
    StopProgressRow* engineRow_ = nullptr;
    QPointer<TreeRow> selectedRow_; // a photo's row goes when scrolled out of view
    std::optional<UUID> shownSelection_;
    PlaceWatch* places_ = nullptr;
};

} // namespace vexa::app
