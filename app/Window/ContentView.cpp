/*
 * Builds the main window and keeps it in step with the model: the media list beside the workspace
 * of the current mode, under a menu bar and a toolbar. Control mostly runs in a circle: a click or
 * a posted notification changes the model, the model signals, and the slots here bring titles,
 * alert and workspace up to what it now holds. A workspace is picked by a key, then put in the
 * stack at once or on the next turn of the event loop. Only the selected ride's editor can leave
 * the screen and come back as it was.
 */
#include "app/Window/ContentView.h"

#include "app/Activity/ActivityTimeSheet.h"
#include "app/Activity/AlignSheet.h"
#include "app/Compare/CompareView.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Edit/EditorView.h"
#include "app/Edit/PhotoEditorView.h"
#include "app/Engine/BikesSection.h"
#include "app/Engine/EnginePanel.h"
#include "app/Engine/EngineSheet.h"
#include "app/Files/Desktop.h"
#include "app/Files/ProjectFiles.h"
#include "app/Files/ProjectHeader.h"
#include "app/Files/ProjectMenu.h"
#include "app/Files/ReceivedMedia.h"
#include "app/Files/SaveProjectSheet.h"
#include "app/Files/SettingsView.h"
#include "app/Publish/NewPostSheet.h"
#include "app/Publish/PublishView.h"
#include "app/Style/AlertBox.h"
#include "app/Style/HairlineSplitter.h"
#include "app/Timeline/TimelineView.h"
#include "app/Window/EmptyState.h"
#include "app/Window/FileMenu.h"
#include "app/Window/LaunchTask.h"
#include "app/Window/ModePicker.h"
#include "app/Window/RideList.h"
#include "app/Window/ToastBanner.h"
#include "app/Window/WindowTexts.h"
#include "app/Window/WorkspacePlaceholder.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedLayout>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

namespace vexa::app {

namespace {

// The tabs and sections other workspaces fill, which the window hands on.
QWidget* enginePanelTab(AppModel& model, RideItem& ride, std::function<double()> playhead, QWidget* parent) {
    return new EnginePanel(model, ride, std::move(playhead), parent);
}

QWidget* bikesSettingsSection(AppModel& model, QWidget* parent) {
    return new BikesSection(model, parent);
}

} // namespace

// The order of the build steps matters: the toolbar takes its menus from the sidebar that
// buildSplit makes, and the model's slots use the mode picker, the toast and the stack without a
// null check. The launch task gets a window that is not built yet here; it starts from the first
// showEvent.
ContentView::ContentView(AppModel& model, LaunchOptions options, QWidget* parent)
    : QMainWindow(parent), model_(model), options_(std::move(options)),
      launch_(new LaunchTask(options_, *this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setMinimumSize(minimumWindowSize);
    resize(minimumWindowSize);
    buildMenus();
    buildSplit();
    buildToolbar();
    connectModel();
    updateModeTitles();
    updateSubtitle();
    updateWorkspace();
    connect(&NotificationCenter::shared(), &NotificationCenter::posted, this, &ContentView::handle);
    // The report is held outside the window and may be called after it is gone, so it goes through
    // a QPointer instead of a bare this.
    Desktop::setFailureReport([self = QPointer<ContentView>(this)](const QString& message) {
        if (self) self->model_.setErrorMessage(message);
    });
}

ContentView::~ContentView() = default;

void ContentView::buildMenus() {
    QMenu* file = addFileMenu(*menuBar(), model_.settings());
    // The save actions are looked up by the notification name they carry as object name; one that
    // is not found is passed over and stays enabled during an open.
    for (Notification writes : {Notification::saveProject, Notification::saveProjectAs})
        if (auto* action = file->findChild<QAction*>(notificationName(writes)))
            disableWhileOpening(*action, model_);
    file->addSeparator();
    QAction* settings = file->addAction(tr("Settings…"));
    settings->setObjectName(QStringLiteral("settings"));
    settings->setShortcut(QKeySequence::Preferences);
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, &ContentView::openSettings);
    file->addSeparator();
    QAction* quit = file->addAction(tr("Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    // Quitting closes the windows instead of ending the application directly, so closeEvent can
    // still ask about unsaved changes and refuse.
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
}

void ContentView::buildToolbar() {
    auto* toolbar = addToolBar(tr("Mode"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // Hidden so that the main window's context menu offers no way to switch the toolbar off, and
    // the mode picker with it.
    toolbar->toggleViewAction()->setVisible(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sidebar_->addToolbarMenus(*toolbar);
    // Makes a new stretching widget at each call. One on either side of the mode picker share the
    // free width equally and keep it in the middle of what the sidebar's menus leave.
    auto spacer = [toolbar] {
        auto* space = new QWidget(toolbar);
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return space;
    };
    // Segments follow the order of allWorkspaceModes. A click turns a segment into a mode through
    // that list, while setTitle and setCurrent use int(mode), so each mode's enum value must equal
    // its place in the list.
    QStringList titles;
    for (WorkspaceMode mode : allWorkspaceModes)
        titles.append(title(mode));
    modePicker_ = new ModePicker(titles, toolbar);
    toolbar->addWidget(spacer());
    toolbar->addWidget(modePicker_);
    toolbar->addWidget(spacer());
    connect(modePicker_, &ModePicker::chosen, this,
            [this](int segment) { model_.setMode(allWorkspaceModes.at(size_t(segment))); });
    // Toasts use the empty toolbar right of the mode picker: they cover no control there.
    toast_ = new ToastBanner(this, [this, toolbar] {
        // The free area in window coordinates, worked out at each call because the picker moves
        // with the window's width. With a bar 1280 wide at x 0 and a picker ending at 800, left is
        // 816 and the width 1279 - 16 - 816 = 447. A window too narrow gives 0, not a negative
        // size.
        const QRect bar(toolbar->mapTo(this, QPoint()), toolbar->size());
        const int left = modePicker_->mapTo(this, QPoint(modePicker_->width(), 0)).x() + 16;
        return QRect(left, bar.top() + 4, std::max(0, bar.right() - 16 - left),
                     std::max(0, bar.height() - 8));
    });
}

void ContentView::buildSplit() {
    split_ = new HairlineSplitter(Qt::Horizontal, this);
    split_->setObjectName(QStringLiteral("split"));
    split_->setChildrenCollapsible(false);
    // The project header sits above the media list.
    auto* side = new QWidget(split_);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    sideColumn->addWidget(new ProjectHeader(model_, side));
    sidebar_ = new RideList(model_, options_, side);
    sideColumn->addWidget(sidebar_, 1);
    sidebar_->setMinimumWidth(240);
    connect(sidebar_, &RideList::importRequested, this, [this] { showImporter(ImportKind::media); });

    detail_ = new QWidget(split_);
    detail_->setObjectName(QStringLiteral("detail"));
    workspaceStack_ = new QStackedLayout(detail_);
    workspaceStack_->setContentsMargins(0, 0, 0, 0);
    // A zero interval fires once the event loop turns again. Starting it while it is pending
    // restarts it, so several changes of workspace in one turn lead to one presentation, of the
    // newest.
    presenting_ = new QTimer(this);
    presenting_->setSingleShot(true);
    presenting_->setInterval(0);
    connect(presenting_, &QTimer::timeout, this, &ContentView::presentWorkspace);

    split_->addWidget(side);
    split_->addWidget(detail_);
    // Widening the window goes to the workspace alone; the side column keeps the width the user
    // gave it. They start at 280 and 1280 - 280 = 1000.
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setSizes({280, minimumWindowSize.width() - 280});
    setCentralWidget(split_);
}

void ContentView::connectModel() {
    SaveProjectSheet::presentRequests(model_, this);
    EngineSheet::presentRequests(model_, this);
    AlignSheet::presentRequests(model_, this);
    ActivityTimeSheet::presentRequests(model_, this);
    NewPostSheet::presentRequests(model_, this);
    // The picker's own click only sets the mode; picker and workspace both follow from this
    // signal, so a mode set from elsewhere takes the same path.
    connect(&model_, &AppModel::modeChanged, this, [this] {
        modePicker_->setCurrent(int(model_.mode()));
        updateWorkspace();
    });
    connect(&model_, &AppModel::timelineChanged, this, &ContentView::updateModeTitles);
    connect(&model_.posts(), &PostsModel::postsChanged, this, &ContentView::updateModeTitles);
    // A change in the lists can remove the selected item as well as a new selection can, so all
    // four lead to updateWorkspace. It builds nothing while the key stays the same, which makes
    // extra signals cheap.
    for (auto signal : {&AppModel::selectedRideIDChanged, &AppModel::selectedPhotoIDChanged,
                        &AppModel::ridesChanged, &AppModel::photosChanged})
        connect(&model_, signal, this, &ContentView::updateWorkspace);
    connect(&model_, &AppModel::editedChanged, this, &ContentView::updateSubtitle);
    connect(&model_, &AppModel::projectURLChanged, this, &ContentView::updateSubtitle);
    connect(&model_, &AppModel::toastChanged, this, [this] { toast_->showText(model_.toast()); });
    connect(&model_, &AppModel::errorMessageChanged, this, &ContentView::updateErrorAlert);
    // Said before the window was made (a settings file that could not be read).
    if (model_.errorMessage()) QTimer::singleShot(0, this, &ContentView::updateErrorAlert);
}

void ContentView::updateModeTitles() {
    for (WorkspaceMode mode : allWorkspaceModes)
        modePicker_->setTitle(int(mode),
                              modeSegmentTitle(mode, model_.timeline().size(), model_.posts().list().size()));
    modePicker_->setCurrent(int(model_.mode()));
}

QString ContentView::subtitle() const {
    return windowSubtitle(model_.projectName(), model_.projectURL().has_value(), model_.isEdited());
}

void ContentView::updateSubtitle() {
    setWindowTitle(subtitle() + QStringLiteral(" — Vexa Editor"));
}

void ContentView::updateWorkspace() {
    // Each editor belongs to one item: another selection gets a fresh one. The
    // selected ride's editor waits while a photo or another mode shows, so its
    // playhead, zoom, modes and inspector are there again when it comes back.
    RideItem* selected = model_.selectedRide();
    // Drops a waiting editor whose ride is no longer selected. One that is still the workspace or
    // still on screen is left alone here: it is retired when its successor is presented, so the
    // stack never goes blank in between.
    if (rideEditor_ && (!selected || selected->id() != rideEditorID_) && rideEditor_ != workspace_ &&
        rideEditor_ != workspaceStack_->currentWidget())
        retire(rideEditor_);
    QString key;
    QWidget* next = nullptr;
    const WorkspaceMode mode = model_.mode();
    if (mode == WorkspaceMode::edit) {
        // A selected photo wins over a selected ride. With both set, the ride's editor goes on
        // waiting, and clearing the photo brings back its "ride:" key and the same editor.
        if (PhotoItem* photo = model_.photo(model_.selectedPhotoID())) {
            key = QStringLiteral("photo:") + QString::fromStdString(photo->id().text());
            if (key != workspaceKey_) next = new PhotoEditorView(model_, *photo, detail_);
        } else if (selected) {
            key = QStringLiteral("ride:") + QString::fromStdString(selected->id().text());
            if (key != workspaceKey_) next = rideEditor(*selected);
        } else {
            key = QStringLiteral("empty");
            if (key != workspaceKey_) {
                auto* empty = new EmptyState(detail_);
                connect(empty, &EmptyState::importRequested, this,
                        [this] { showImporter(ImportKind::media); });
                next = empty;
            }
        }
    } else if (mode == WorkspaceMode::timeline) {
        key = QStringLiteral("timeline");
        if (key != workspaceKey_) next = new TimelineView(model_, detail_);
    } else if (mode == WorkspaceMode::publish) {
        key = QStringLiteral("publish");
        if (key != workspaceKey_) next = new PublishView(model_.posts(), detail_);
    } else if (mode == WorkspaceMode::compare) {
        key = QStringLiteral("compare");
        if (key != workspaceKey_) next = new CompareView(model_, detail_);
    } else {
        key = title(mode);
        if (key != workspaceKey_) next = new WorkspacePlaceholder(title(mode), detail_);
    }
    // No new widget means the key matched: the right workspace is already shown or waiting for the
    // timer.
    if (!next) return;
    workspaceKey_ = key;
    // While Publish waits for its turn, old may differ from the widget on screen. Going from ride
    // A to Publish and back within that time takes A's editor again, retires the unseen Publish
    // view, and presentWorkspace finds A still current and returns.
    QWidget* old = workspace_;
    workspace_ = next;
    // One made for a mode left before it showed goes unseen.
    if (old && old != workspaceStack_->currentWidget()) retire(old);
    // Publish makes a post's editor of every section: while the window shows,
    // it is put in place on the next turn, the workspace before staying whole
    // until then, so making it and laying it out and drawing it are two waits.
    // A timer rather than a posted call: input and other timers come between.
    if (mode == WorkspaceMode::publish && isVisible())
        presenting_->start();
    else
        presentWorkspace();
}

void ContentView::presentWorkspace() {
    // A direct call can come while the timer is pending; stopping it spares a second run.
    presenting_->stop();
    // Read before the stack changes, since the widget leaving the screen is the one to retire. It
    // is null the first time, when there is nothing to retire.
    QWidget* before = workspaceStack_->currentWidget();
    if (before == workspace_) return;
    // A ride editor that waited is still in the stack and must not be added twice.
    if (workspaceStack_->indexOf(workspace_) < 0) workspaceStack_->addWidget(workspace_);
    workspaceStack_->setCurrentWidget(workspace_);
    toast_->raise();
    RideItem* selected = model_.selectedRide();
    // The widget leaving the screen stays in the stack only if it is the editor of the ride that
    // is still selected. After a switch from ride A to B, rideEditor_ already points to B's
    // editor, so A's fails the first test and is retired.
    const bool waits = before == rideEditor_ && selected && selected->id() == rideEditorID_;
    if (before && !waits) retire(before);
}

// The editor lets go of a retired ride workspace at once: until its deferred
// deletion runs, selecting its ride again must make a new one, not show it.
void ContentView::retire(QWidget* workspace) {
    if (workspace == rideEditor_) rideEditor_ = nullptr;
    workspaceStack_->removeWidget(workspace);
    // Deferred because the change may have started in a signal from inside this workspace, whose
    // code must be able to return first.
    workspace->deleteLater();
}

EditorView* ContentView::rideEditor(RideItem& ride) {
    // The ID counts only while the pointer is set: retire clears the pointer and leaves the old ID
    // behind.
    if (rideEditor_ && rideEditorID_ == ride.id()) return rideEditor_;
    rideEditor_ = new EditorView(model_, ride, enginePanelTab, detail_);
    rideEditorID_ = ride.id();
    return rideEditor_;
}

// Shows, rewrites or closes the one alert to match the model's message. Dismissing it clears the
// message in the model. errorAlert_ is emptied before close(), because closing can emit finished
// and lead back here; the inner call then finds no alert to close.
void ContentView::updateErrorAlert() {
    const std::optional<QString> message = model_.errorMessage();
    if (!message || closed_) {
        // A closed alert deletes itself later: the next message takes a new one.
        if (errorAlert_) std::exchange(errorAlert_, nullptr)->close();
        return;
    }
    const QString heading = errorHeadingText(model_.errorHeading());
    if (!errorAlert_) {
        errorAlert_ = makeAlert(QMessageBox::Warning, heading, *message, this);
        errorAlert_->setObjectName(QStringLiteral("errorAlert"));
        errorAlert_->setStandardButtons(QMessageBox::Ok);
        errorAlert_->setDefaultButton(QMessageBox::Ok);
        errorAlert_->setEscapeButton(QMessageBox::Ok);
        connect(errorAlert_, &QMessageBox::finished, this, [this] { model_.setErrorMessage(std::nullopt); });
    } else {
        setAlertText(*errorAlert_, heading, *message);
    }
    // Opens window-modal and returns at once, so no nested event loop runs inside the model's
    // signal.
    errorAlert_->open();
}

void ContentView::handle(Notification notification, const QVariant& object) {
    switch (notification) {
    case Notification::newProject:
        startNewProject();
        break;
    case Notification::openProject:
        showImporter(ImportKind::project);
        break;
    case Notification::openRecentProject:
        // The project file's path; anything else is ignored.
        if (object.typeId() == QMetaType::QString && !object.toString().isEmpty())
            requestOpen(object.toString());
        break;
    case Notification::importRides:
        showImporter(ImportKind::media);
        break;
    case Notification::chooseMusic:
        showImporter(ImportKind::music);
        break;
    case Notification::saveProjectAs:
        // The check holds for any poster of the notification, not just the menu action that is
        // disabled meanwhile.
        if (!model_.isOpening()) model_.setSaveSheet(SaveSheetRequest{SaveSheetRequest::Reason::saveAs});
        break;
    case Notification::importFromPhotos:
        importFromPhotos(model_, this);
        break;
    case Notification::saveProject:
        ProjectFiles::of(model_).saveCurrent();
        break;
    case Notification::openSettings:
        openSettings();
        break;
    }
}

// Only one importer is open at a time. The earlier one is closed and deletes itself, and each
// connection carries its own kind, so a choice is delivered as the kind its dialog was opened for.
void ContentView::showImporter(ImportKind kind) {
    if (importer_) importer_->close();
    importer_ = new QFileDialog(this);
    importer_->setObjectName(QStringLiteral("importer"));
    importer_->setAttribute(Qt::WA_DeleteOnClose);
    // Set before the other properties, as Qt asks, since it decides which kind of dialog they
    // apply to. The offscreen platform has no native dialog to show.
    importer_->setOption(QFileDialog::DontUseNativeDialog, QGuiApplication::platformName() == "offscreen");
    // Wide enough for names, sizes and dates to show whole.
    importer_->setViewMode(QFileDialog::Detail);
    importer_->resize(importerSize.boundedTo(size()));
    switch (kind) {
    case ImportKind::media:
        importer_->setWindowTitle(tr("Import Rides & Photos"));
        importer_->setFileMode(QFileDialog::ExistingFiles);
        importer_->setNameFilters(AppModel::importTypes());
        break;
    case ImportKind::project:
        importer_->setWindowTitle(tr("Open Project"));
        importer_->setFileMode(QFileDialog::ExistingFile);
        importer_->setNameFilter(tr("Vexa Editor projects (*.json)"));
        importer_->setDirectory(AppSettings::prepare(model_.settings().projectsFolder()));
        break;
    case ImportKind::music:
        importer_->setWindowTitle(tr("Choose Music"));
        importer_->setFileMode(QFileDialog::ExistingFile);
        importer_->setNameFilter(tr("Songs (*.mp3 *.m4a *.aac *.wav *.aif *.aiff *.caf *.flac *.alac)"));
        break;
    }
    connect(importer_, &QFileDialog::filesSelected, this,
            [this, kind](const QStringList& files) { deliverImport(kind, files); });
    importer_->open();
}

// Media takes the whole selection; a project or a song is a single file, so the first entry is
// enough. A project goes through requestOpen and not openProject, so unsaved changes are asked
// about first.
void ContentView::deliverImport(ImportKind kind, const QStringList& files) {
    if (files.isEmpty()) return;
    switch (kind) {
    case ImportKind::media: {
        model_.importURLs(files, true);
        break;
    }
    case ImportKind::project:
        requestOpen(files.front());
        break;
    case ImportKind::music:
        model_.setMusic(files.front(), false);
        break;
    }
}

void ContentView::openSettings() {
    SettingsView::showWindow(model_, bikesSettingsSection);
}

// Show events come again when the window is restored or shown after being hidden; launched_ keeps
// the launch options from running a second time.
void ContentView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (launched_) return;
    launched_ = true;
    // After the show has been handled, so the first step sees a laid-out window.
    QTimer::singleShot(0, launch_, &LaunchTask::start);
}

} // namespace vexa::app
