/*
 * Builds the menu from the model's state at the moment of the call, so the counts and the
 * greyed-out copy and engine items are not refreshed later. Save As differs: its enabled state
 * keeps following the model. Choosing an item only passes a request on, to the model, the project
 * files, the desktop or the notification center. The handlers have the menu as their context and
 * go with it, and those that need the model or its files check a QPointer first.
 */
#include "app/Files/ProjectMenu.h"

#include "app/Core/AppModel.h"
#include "app/Core/Notifications.h"
#include "app/Core/SheetPresenters.h"
#include "app/Files/Desktop.h"
#include "app/Files/FileText.h"
#include "app/Files/ProjectFiles.h"

namespace vexa::app {

// Sets the state once by hand, because the signal only tells of later changes. The action is the
// connection's context, so the captured reference is not used after the action is destroyed.
void disableWhileOpening(QAction& action, AppModel& model) {
    const auto update = [&action, &model] { action.setEnabled(!model.isOpening()); };
    update();
    QObject::connect(&model, &AppModel::openingChanged, &action, update);
}

void addProjectMenuItems(QMenu& menu, AppModel& model) {
    ProjectFiles& files = ProjectFiles::of(model);
    QPointer<AppModel> owner(&model);
    if (files.hasContent()) {
        const qsizetype outside = files.mediaOutsideCount();
        if (outside > 0) {
            QAction* copy = menu.addAction(QStringLiteral("Copy Media into Project… (") +
                                           countText(outside, QStringLiteral("file")) + QLatin1Char(')'));
            copy->setEnabled(!model.copyJob() && !model.isOpening());
            QPointer<ProjectFiles> target(&files);
            QObject::connect(copy, &QAction::triggered, &menu, [target] {
                if (target) target->askToCopyMedia();
            });
        } else {
            menu.addAction(QStringLiteral("All Media Is in the Project"))->setEnabled(false);
        }
        if (!model.rides().isEmpty() && SheetPresenters::of(model).shows(SheetPresenters::Sheet::engine)) {
            QAction* engine = menu.addAction(QStringLiteral("Analyze Engine Sound of All Rides…"));
            engine->setEnabled(model.engineJobs().empty() && !model.isOpening());
            QObject::connect(engine, &QAction::triggered, &menu, [owner] {
                if (owner) owner->askToAnalyzeEngine(owner->rides());
            });
        }
        menu.addSeparator();
    }
    if (const auto& file = model.projectURL()) {
        // Copied, so the item shows the file known when the menu was built even if the project is
        // saved elsewhere before it is chosen.
        const QString project = *file;
        QObject::connect(menu.addAction(QStringLiteral("Show in File Manager")), &QAction::triggered, &menu,
                         [project] { Desktop::current().showInFileManager(project); });
    }
    QAction* saveAs = menu.addAction(QStringLiteral("Save Project As…"));
    disableWhileOpening(*saveAs, model);
    QObject::connect(saveAs, &QAction::triggered, &menu, [owner] {
        if (owner) owner->setSaveSheet(SaveSheetRequest{SaveSheetRequest::Reason::saveAs});
    });
    QObject::connect(menu.addAction(QStringLiteral("New Project")), &QAction::triggered, &menu,
                     [] { NotificationCenter::post(Notification::newProject); });
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("Project Settings…")), &QAction::triggered, &menu,
                     [] { NotificationCenter::post(Notification::openSettings); });
}

} // namespace vexa::app
