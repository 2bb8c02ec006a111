#pragma once

#include "Core/UUID.h"
#include "Document/ProjectDocument.h"
#include "Publish/PublishPost.h"
#include "app/Core/Notifications.h"
#include "app/Core/WorkspaceChoices.h"
#include "app/Window/LaunchOptions.h"
#include "app/Window/ProjectFile.h"
#include "app/Window/WindowTexts.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QFileDialog;
class QMessageBox;
class QSplitter;
class QStackedLayout;
class QTimer;

namespace vexa::app {

class AppModel;
class EditorView;
class LaunchTask;
class ModePicker;
class RideItem;
class RideList;
class ToastBanner;

// The main window: the sidebar of the project's media beside the workspace of
// the model's mode, the toast, the importer, the open and new flows and the
// "Couldn't open" alert. It keeps no project state: all of it is the model's.
// It runs the launch options once, when it is first shown.
class ContentView : public QMainWindow {
    Q_OBJECT
  public:
    enum class ImportKind { media, project, music };

    ContentView(AppModel& model, LaunchOptions options, QWidget* parent = nullptr);
    ~ContentView() override;

    static constexpr QSize minimumWindowSize{1280, 760};
    static constexpr QSize importerSize{1000, 620};

    AppModel& model() const { return model_; }
    const LaunchOptions& options() const { return options_; }
    LaunchTask& launchTask() { return *launch_; }

    // Opens at once, does nothing (the open project's own unchanged file) or
    // asks first when the project has unsaved changes; after the save or
    // media copy that writes the project.
    void requestOpen(const QString& file);
    // Reads the file off the main thread, then rebuilds the model from it;
    // `done` runs when the model holds the project or the failure is shown.
    // A newer open overtakes an older one, whose result is dropped.
    void openProject(const QString& file, std::function<void()> done = {});
    // The New Project command: clears at once, or asks while changes are
    // unsaved; after the save or media copy that writes the project.
    void startNewProject();
    // Closes the window as the answer to the question closing asks: unsaved
    // changes are dropped and running work stops.
    void closeWithoutAsking();
    // The shared file importer for one kind of file.
    void showImporter(ImportKind kind = ImportKind::media);
    // Opens the Settings window on the same model.
    void openSettings();

    // What is on screen, for scripts and tests.
    QString subtitle() const;
    // The model's mode's workspace, shown or to be shown on the next turn.
    QWidget* currentWorkspace() const { return workspace_; }
    QMessageBox* openPrompt() const { return openPrompt_; }
    QMessageBox* newProjectConfirmation() const { return confirmNew_; }
    QMessageBox* errorAlert() const { return errorAlert_; }
    QMessageBox* quitQuestion() const { return quitQuestion_; }
    QFileDialog* importer() const { return importer_; }
    ModePicker& modePicker() const { return *modePicker_; }
    RideList& sidebar() const { return *sidebar_; }

  protected:
    void showEvent(QShowEvent* event) override;
    // Asks first while changes are unsaved or an export or copy runs; once
    // closing, stops everything the project runs.
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    void buildToolbar();
    void buildSplit();
    void connectModel();
    void handle(Notification notification, const QVariant& object);

    void updateModeTitles();
    void updateSubtitle();
    void updateWorkspace();
    // Shows the newest workspace in place of the one before.
    void presentWorkspace();
    // The ride's editor: the waiting one when it is that ride's, else a new one.
    EditorView* rideEditor(RideItem& ride);
    void retire(QWidget* workspace);
    void updateErrorAlert();
    void deliverImport(ImportKind kind, const QStringList& files);
    void askToOpen(const QString& file);
    void finishOpen(const QString& file, uint64_t generation,
                    std::variant<OpenedProjectFile, QString> outcome, std::function<void()> done);
    bool hasUnsavedContent() const;
    // Whether a job writes the project; `then` follows once none does.
    bool waitForWrites(std::function<void()> then);
    // A question about leaving the project, opened without a nested event loop.
    QMessageBox* question(const QString& title, const QString& message);
    // Saves the project, then runs `next` once it is saved (after the Save
    // Project sheet where it asks for a place); a failed or cancelled save
    // runs nothing. A project still opening is saved once it is open.
    void saveThen(std::function<void()> next);
    RunningWork runningWork() const;
    void askToQuit(bool unsaved, RunningWork work);

    AppModel& model_;
    LaunchOptions options_;
    LaunchTask* launch_;
    ModePicker* modePicker_ = nullptr;
    QSplitter* split_ = nullptr;
    RideList* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    QStackedLayout* workspaceStack_ = nullptr;
    QWidget* workspace_ = nullptr;
    QTimer* presenting_ = nullptr;
    QString workspaceKey_;
    QPointer<EditorView> rideEditor_; // the selected ride's, also while it waits unseen
    UUID rideEditorID_;
    ToastBanner* toast_ = nullptr;
    QPointer<QFileDialog> importer_;
    QPointer<QMessageBox> openPrompt_;
    QPointer<QMessageBox> confirmNew_;
    QPointer<QMessageBox> errorAlert_;
    QPointer<QMessageBox> quitQuestion_;
    QPointer<QWidget> settingsWindow_;
    uint64_t openGeneration_ = 0;
    bool launched_ = false;
    bool readyToClose_ = false;
    // The window closed: what is said after reaches no alert, so the
    // process ends with it.
    bool closed_ = false;
};

} // namespace vexa::app
