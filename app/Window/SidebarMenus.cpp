// The sidebar's menus: the context menus of rides, activity files and photos,
// and the Import and Project menus of the window's toolbar.
#include "app/Core/AppModel.h"
#include "app/Core/Notifications.h"
#include "app/Core/SheetPresenters.h"
#include "app/Files/ProjectMenu.h"
#include "app/Files/RecentProjectsMenu.h"
#include "app/Style/SymbolIcon.h"
#include "app/Window/RideList.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace vexa::app {

namespace {

// The lambda is generic so that one test serves all three lists, whatever their entry types, as
// long as each entry has an `id`.
bool isKept(const UnloadedEntries& kept, const UUID& id) {
    const auto hasID = [&](const auto& entry) { return entry.id == id; };
    return std::any_of(kept.rides.begin(), kept.rides.end(), hasID) ||
           std::any_of(kept.photos.begin(), kept.photos.end(), hasID) ||
           std::any_of(kept.activities.begin(), kept.activities.end(), hasID);
}

} // namespace

// The menu belongs to the list until it closes, when it deletes itself. The result is null when
// the id matches nothing that fills a menu, so callers must check it.
QMenu* RideList::menuFor(const UUID& id) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (RideItem* ride = model_.item(id))
        fillRideMenu(*menu, *ride);
    else if (PhotoItem* photo = model_.photo(id))
        fillPhotoMenu(*menu, *photo);
    else if (ActivityItem* activity = model_.activity(id))
        fillActivityMenu(*menu, *activity);
    else if (isKept(model_.unloaded(), id))
        menu->addAction(tr("Remove"), this, [this, id] { model_.removeKept(id); })
            ->setObjectName(QStringLiteral("remove"));
    // An empty menu is never shown, so no close would come to delete it; it has to go here.
    if (menu->isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void RideList::fillRideMenu(QMenu& menu, RideItem& ride) {
    // Menu actions look the item up again: it may be gone when one is chosen.
    const UUID id = ride.id();
    QAction* add = menu.addAction(tr("Add Clip to Timeline"), this, [this, id] {
        if (RideItem* item = model_.item(id)) model_.addToTimeline(*item, false);
    });
    add->setToolTip(tr("Adds the ride's In–Out clip (the whole ride if none is set)"));
    // QMenu doesn't show its actions' tooltips unless told to, so without this the text set above
    // would stay unseen.
    menu.setToolTipsVisible(true);
    menu.addSeparator();
    const SheetPresenters& sheets = SheetPresenters::of(model_);
    // Actions that lead to a sheet are added only if the presenters say that sheet is shown.
    if (sheets.shows(SheetPresenters::Sheet::engine)) {
        QAction* engine =
            menu.addAction(ride.engine() ? tr("Analyze Engine Sound Again…") : tr("Analyze Engine Sound…"),
                           this, [this, id] {
                               if (RideItem* item = model_.item(id)) model_.askToAnalyzeEngine({item});
                           });
        // The state is taken once, as the menu is built: the action is off if a job for this ride
        // is listed then, and a job that ends while the menu is open doesn't turn it on.
        engine->setEnabled(std::none_of(model_.engineJobs().begin(), model_.engineJobs().end(),
                                        [&](const EngineJob& job) { return job.id == id; }));
    }
    // Aligning needs something to align with, so the action is left out while the project has no
    // activities.
    if (!model_.activities().isEmpty() && sheets.shows(SheetPresenters::Sheet::align))
        menu.addAction(tr("Align Data…"), this, [this, id] { model_.setAlignRideID(id); });
    // The ride is set before the mode, so whatever reacts to the switch to comparing already finds
    // it. The action for B keeps the same order, and neither touches the other side's choice.
    menu.addAction(tr("Compare as A"), this, [this, id] {
        model_.setCompareAID(id);
        model_.setMode(WorkspaceMode::compare);
    });
    menu.addAction(tr("Compare as B"), this, [this, id] {
        model_.setCompareBID(id);
        model_.setMode(WorkspaceMode::compare);
    });
    menu.addSeparator();
    // Each menu's remove action has this same object name, so it can be found without relying on
    // its translated title.
    menu.addAction(tr("Remove"), this,
                   [this, id] {
                       if (RideItem* item = model_.item(id)) model_.remove(item);
                   })
        ->setObjectName(QStringLiteral("remove"));
}

void RideList::fillActivityMenu(QMenu& menu, ActivityItem& activity) {
    // Only the id is captured, never the reference. The first two actions hand it straight to the
    // model, while removing needs the item itself and does nothing if it has gone by then.
    const UUID id = activity.id();
    if (SheetPresenters::of(model_).shows(SheetPresenters::Sheet::activityTime))
        menu.addAction(tr("Adjust Time…"), this, [this, id] { model_.setAdjustTimeActivityID(id); });
    menu.addAction(tr("Line Up Clips Again"), this, [this, id] { model_.lineUpAgain(id); });
    menu.addSeparator();
    menu.addAction(tr("Remove"), this,
                   [this, id] {
                       if (ActivityItem* item = model_.activity(id)) model_.remove(item);
                   })
        ->setObjectName(QStringLiteral("remove"));
}

void RideList::fillPhotoMenu(QMenu& menu, PhotoItem& photo) {
    const UUID id = photo.id();
    menu.addAction(tr("Add to Timeline"), this, [this, id] {
        // The lookup gives null once the photo has left the project, and the choice then has no
        // effect.
        if (PhotoItem* item = model_.photo(id)) model_.addToTimeline(*item);
    });
    menu.addSeparator();
    menu.addAction(tr("Remove"), this,
                   [this, id] {
                       if (PhotoItem* item = model_.photo(id)) model_.remove(item);
                   })
        ->setObjectName(QStringLiteral("remove"));
}

// Both buttons belong to the toolbar and each menu to its button, but the import actions signal
// through this list. Project actions post application-wide notifications instead, so they need
// nothing from the list.
void RideList::addToolbarMenus(QToolBar& toolbar) {
    auto* importButton = new QToolButton(&toolbar);
    importButton->setObjectName(QStringLiteral("importMenu"));
    importButton->setText(tr("Import"));
    importButton->setIcon(symbolIcon(QStringLiteral("plus")));
    importButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    importButton->setToolTip(
        tr("Import GoPro clips, video + GPX or photos (Ctrl+I), or from the Photos library (Shift+Ctrl+I)"));
    // This mode splits the button: its main part emits clicked, connected below to the same signal
    // as the Files action, and only the arrow opens the menu. The project button has no action of
    // its own, so a press anywhere on it opens its menu.
    importButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto* importMenu = new QMenu(importButton);
    importMenu->addAction(tr("Files…"), this, &RideList::importRequested);
    importMenu->addAction(tr("From Photos…"), this,
                          [] { NotificationCenter::post(Notification::importFromPhotos); });
    // setMenu doesn't take ownership; the menu is freed with the button because it was created as
    // its child.
    importButton->setMenu(importMenu);
    connect(importButton, &QToolButton::clicked, this, &RideList::importRequested);

    auto* projectButton = new QToolButton(&toolbar);
    projectButton->setObjectName(QStringLiteral("projectMenu"));
    projectButton->setText(tr("Project"));
    projectButton->setIcon(symbolIcon(QStringLiteral("folder")));
    projectButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    projectButton->setToolTip(tr("Open or save a project (rides, clips, timeline, widget settings)"));
    projectButton->setPopupMode(QToolButton::InstantPopup);
    auto* projectMenu = new QMenu(projectButton);
    // Returns the new action so that the two save entries can be passed on to disableWhileOpening.
    // The inner lambda copies the notification, as it runs long after this helper has returned.
    const auto post = [projectMenu](const QString& title, Notification notification) {
        return projectMenu->addAction(title, projectMenu,
                                      [notification] { NotificationCenter::post(notification); });
    };
    post(tr("New Project"), Notification::newProject);
    post(tr("Open Project…"), Notification::openProject);
    projectMenu->addMenu(new RecentProjectsMenu(model_.settings(), projectMenu));
    disableWhileOpening(*post(tr("Save Project"), Notification::saveProject), model_);
    disableWhileOpening(*post(tr("Save Project As…"), Notification::saveProjectAs), model_);
    projectMenu->addSeparator();
    projectMenu->addAction(tr("Project Settings…"), projectMenu,
                           [] { NotificationCenter::post(Notification::openSettings); });
    projectButton->setMenu(projectMenu);

    toolbar.addWidget(importButton);
    toolbar.addWidget(projectButton);
}

} // namespace vexa::app
