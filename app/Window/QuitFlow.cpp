// Closing the main window: the question about unsaved changes and running
// exports and copies, then the stop of everything the project runs, so the
// process ends with its window.
#include "app/Core/AppModel.h"
#include "app/Core/JobList.h"
#include "app/Files/ProjectFiles.h"
#include "app/Window/ContentView.h"
#include "app/Window/WindowTexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace vexa::app {

RunningWork ContentView::runningWork() const {
    const auto& jobs = model_.jobs().jobs();
    return {
        std::any_of(jobs.begin(), jobs.end(),
                    [](const Job* job) { return job->isRunning() && job->kind() == Job::Kind::exportMovie; }),
        model_.copyJob() != nullptr};
}

void ContentView::closeEvent(QCloseEvent* event) {
    // A save being written, or a media copy reopening the project on its
    // copies and saving it, ends before the window closes, so nothing it does
    // is cut short.
    if (ProjectFiles& files = ProjectFiles::of(model_); files.writesProject()) {
        event->ignore();
        const bool asked = readyToClose_;
        connect(
            &files, &ProjectFiles::writesEnded, this,
            [this, asked] {
                if (asked)
                    closeWithoutAsking();
                else
                    close();
            },
            Qt::SingleShotConnection);
        return;
    }
    if (!readyToClose_) {
        const bool unsaved = hasUnsavedContent();
        const RunningWork work = runningWork();
        if (unsaved || work.any()) {
            event->ignore();
            askToQuit(unsaved, work);
            return;
        }
    }
    closed_ = true;
    model_.jobs().cancelAll();
    model_.shutdown();
    QMainWindow::closeEvent(event);
    // The Settings window goes too: no window may outlive the project's.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible()) window->close();
}

void ContentView::closeWithoutAsking() {
    readyToClose_ = true;
    if (!close()) readyToClose_ = false;
}

void ContentView::askToQuit(bool unsaved, RunningWork work) {
    if (quitQuestion_) quitQuestion_->close();
    const QString title = tr("Quit Vexa Editor?");
    QStringList lines;
    if (unsaved) lines << unsavedChangesMessage(model_.projectName());
    if (work.any()) lines << runningWorkMessage(work);
    quitQuestion_ = question(title, lines.join(QStringLiteral("\n\n")));
    quitQuestion_->setObjectName(QStringLiteral("quitQuestion"));
    if (unsaved) {
        QPushButton* save = quitQuestion_->addButton(tr("Save"), QMessageBox::AcceptRole);
        save->setObjectName(QStringLiteral("save"));
        connect(save, &QPushButton::clicked, this, [this] { saveThen([this] { closeWithoutAsking(); }); });
        QPushButton* discard = quitQuestion_->addButton(tr("Discard Changes"), QMessageBox::DestructiveRole);
        discard->setObjectName(QStringLiteral("discardChanges"));
        connect(discard, &QPushButton::clicked, this, &ContentView::closeWithoutAsking);
    } else {
        QPushButton* stop = quitQuestion_->addButton(tr("Stop and Quit"), QMessageBox::DestructiveRole);
        stop->setObjectName(QStringLiteral("stopAndQuit"));
        connect(stop, &QPushButton::clicked, this, &ContentView::closeWithoutAsking);
    }
    quitQuestion_->setDefaultButton(quitQuestion_->addButton(tr("Cancel"), QMessageBox::RejectRole));
    quitQuestion_->open();
}

} // namespace vexa::app
