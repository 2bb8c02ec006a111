// The open and new flows of the main window: requests to open a project file,
// the open itself, and the questions about unsaved changes.
#include "app/Core/AppModel.h"
#include "app/Core/RecentProjects.h"
#include "app/Core/Task.h"
#include "app/Files/ProjectFiles.h"
#include "app/Style/AlertBox.h"
#include "app/Window/ContentView.h"
#include "app/Window/ProjectFile.h"
#include "app/Window/WindowTexts.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <variant>

namespace vexa::app {

QMessageBox* ContentView::question(const QString& title, const QString& message) {
    return makeAlert(QMessageBox::Warning, title, message, this);
}

// Runs `next` once the project has no unsaved edits. While an open is running it waits for one
// change of that state and then calls itself again, so the check is repeated and not assumed to
// have passed.
void ContentView::saveThen(std::function<void()> next) {
    if (model_.isOpening()) {
        connect(
            &model_, &AppModel::openingChanged, this, [this, next = std::move(next)] { saveThen(next); },
            Qt::SingleShotConnection);
        return;
    }
    // The save reports through a plain callback, which unlike the connections here doesn't end
    // with the window, so it checks this pointer first.
    QPointer<ContentView> self(this);
    // An edit made while the file was written still waits to be saved.
    ProjectFiles::of(model_).saveCurrent([self, next](bool saved) {
        // After a failed save, or with a newer edit still unsaved, `next` isn't run and the
        // changes stay in the open project.
        if (self && saved && !self->model_.isEdited()) next();
    });
    // Without a file of its own, or when its save would replace another
    // project, the Save Project sheet asks first; `next` follows its save.
    if (!model_.saveSheet()) return;
    // `next` can be moved here because the save's callback took its own copy. The connection hears
    // one change of the sheet; if the project is still edited by then, the flow ends without
    // `next`.
    connect(
        &model_, &AppModel::saveSheetChanged, this,
        [this, next = std::move(next)] {
            if (!model_.isEdited()) next();
        },
        Qt::SingleShotConnection);
}

bool ContentView::hasUnsavedContent() const {
    return ProjectFiles::of(model_).hasContent() && model_.isEdited();
}

// True means `then` is queued to run once when the writes end, and the caller must return at once.
// False means nothing is being written: `then` is dropped uncalled and the caller carries on
// itself.
bool ContentView::waitForWrites(std::function<void()> then) {
    ProjectFiles& files = ProjectFiles::of(model_);
    if (!files.writesProject()) return false;
    connect(&files, &ProjectFiles::writesEnded, this, std::move(then), Qt::SingleShotConnection);
    return true;
}

// After a wait the whole request starts over, so the project's path and edited state are read as
// the writes left them.
void ContentView::requestOpen(const QString& file) {
    if (waitForWrites([this, file] { requestOpen(file); })) return;
    const bool isOpenProject =
        model_.projectURL() && standardizedPath(file) == standardizedPath(*model_.projectURL());
    // Asked before the check for the same file: opening the already open project again offers to
    // discard its edits, while without edits the request does nothing.
    if (hasUnsavedContent()) {
        askToOpen(file);
        return;
    }
    if (isOpenProject && ProjectFiles::of(model_).hasContent()) return;
    openProject(file);
}

// Each call takes a new number, which makes all earlier opens outdated. If A takes 1 and B takes 2
// before A is read, A's result finds 1 against 2 and is dropped, however late it comes.
void ContentView::openProject(const QString& file, std::function<void()> done) {
    const uint64_t generation = ++openGeneration_;
    runTask(
        this, [file] { return openProjectFile(file); },
        [this, file, generation, done = std::move(done)](TaskOutcome<OpenedProjectFile> outcome) mutable {
            using Read = std::variant<OpenedProjectFile, QString>;
            finishOpen(file, generation,
                       outcome.value ? Read(std::move(*outcome.value)) : Read(outcome.error),
                       std::move(done));
        });
}

// Calls `done` itself when the open is outdated or failed; otherwise the callback given to the
// model calls it, after the mode and the messages are set.
void ContentView::finishOpen(const QString& file, uint64_t generation,
                             std::variant<OpenedProjectFile, QString> outcome, std::function<void()> done) {
    const auto finish = [&done] {
        if (done) done();
    };
    if (generation != openGeneration_) return finish();
    if (const QString* reason = std::get_if<QString>(&outcome)) {
        model_.setErrorMessage(openFailureMessage(file.toStdString(), *reason));
        return finish();
    }
    QPointer<ContentView> self(this);
    OpenedProjectFile& opened = std::get<OpenedProjectFile>(outcome);
    // The lists were cut and no whole copy could be kept, so the model isn't touched and the
    // current project stays open.
    if (!opened.notKeptWhy.isEmpty()) {
        model_.setErrorMessage(listNotKeptOpenMessage(file.toStdString(), opened.cuts, opened.notKeptWhy));
        return finish();
    }
    // Put into words now, as the callback below can't count on `opened` still being there.
    const QString cutNotice = !opened.cuts.empty() && !opened.keptWhole.isEmpty()
                                  ? listCutOpenMessage(file.toStdString(), opened.cuts, opened.keptWhole,
                                                       opened.clipsLeftOut, opened.comparisonLeftOut)
                                  : QString();
    ProjectFiles::of(model_).setExactFile(std::move(opened.exactFile));
    // The number is compared a second time because another open may have started since the
    // document was handed over.
    model_.open(std::move(opened.document), file, [self, generation, cutNotice, done = std::move(done)] {
        if (self && generation == self->openGeneration_) {
            self->model_.setMode(self->model_.timeline().empty() ? WorkspaceMode::edit
                                                                 : WorkspaceMode::timeline);
            // After what the restore said, which it would otherwise replace.
            if (!cutNotice.isEmpty()) {
                // A message already there keeps its heading and gets the notice added after a
                // space; alone, the notice goes under the heading for shortened lists.
                const auto said = self->model_.errorMessage();
                self->model_.setErrorMessage(said ? *said + u' ' + cutNotice : cutNotice,
                                             said ? self->model_.errorHeading() : ErrorHeading::shortened);
            }
        }
        if (done) done();
    });
}

// A second request closes the first prompt, so the buttons on screen belong to the file asked for
// last.
void ContentView::askToOpen(const QString& file) {
    if (openPrompt_) openPrompt_->close();
    openPrompt_ = question(openPromptTitle(file.toStdString()), unsavedChangesMessage(model_.projectName()));
    openPrompt_->setObjectName(QStringLiteral("openPrompt"));
    // Offered just for a project that has a file; one without can be discarded or kept by
    // cancelling.
    if (model_.projectURL()) {
        QPushButton* saveAndOpen = openPrompt_->addButton(tr("Save and Open"), QMessageBox::AcceptRole);
        saveAndOpen->setObjectName(QStringLiteral("saveAndOpen"));
        connect(saveAndOpen, &QPushButton::clicked, this,
                [this, file] { saveThen([this, file] { openProject(file); }); });
    }
    QPushButton* discard = openPrompt_->addButton(tr("Discard Changes"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discardChanges"));
    connect(discard, &QPushButton::clicked, this, [this, file] { openProject(file); });
    // Cancel is the default, so pressing Return loses nothing.
    openPrompt_->setDefaultButton(openPrompt_->addButton(tr("Cancel"), QMessageBox::RejectRole));
    openPrompt_->open();
}

// Same order as requestOpen: wait for writes, then ask about unsaved changes, then act. The prompt
// opens without blocking, so the answer arrives through the button's signal after this method has
// returned.
void ContentView::startNewProject() {
    if (waitForWrites([this] { startNewProject(); })) return;
    if (!hasUnsavedContent()) {
        model_.newProject();
        return;
    }
    if (confirmNew_) confirmNew_->close();
    confirmNew_ = question(tr("Start a new project?"), unsavedChangesMessage(model_.projectName()));
    confirmNew_->setObjectName(QStringLiteral("confirmNew"));
    QPushButton* discard = confirmNew_->addButton(tr("Discard Changes"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discardChanges"));
    connect(discard, &QPushButton::clicked, this, [this] { model_.newProject(); });
    confirmNew_->setDefaultButton(confirmNew_->addButton(tr("Cancel"), QMessageBox::RejectRole));
    confirmNew_->open();
}

} // namespace vexa::app
