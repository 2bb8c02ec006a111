#include "app/Window/ContentView.h"

#include "QtPrinting.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Window/EmptyState.h"
#include "app/Window/ModePicker.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexa::app;

namespace {

struct Window {
    AppModel model;
    ContentView view{model, LaunchOptions({QStringLiteral("vexa-editor")})};
};

vexa::app::TimelineClip clip() {
    TimelineClip made;
    made.id = vexa::UUID::random();
    made.sourceID = vexa::UUID::random();
    made.end = 4;
    return made;
}

} // namespace

TEST(ContentView, ModePickerCountsTimelineClipsAndFollowsTheMode) {
    Window window;
    EXPECT_EQ(window.view.modePicker().title(1), "Timeline");
    window.model.setTimeline({clip(), clip(), clip()});
    EXPECT_EQ(window.view.modePicker().title(1), "Timeline (3)");
    window.model.setMode(WorkspaceMode::compare);
    EXPECT_EQ(window.view.modePicker().current(), int(WorkspaceMode::compare));
    emit window.view.modePicker().chosen(int(WorkspaceMode::publish));
    EXPECT_EQ(window.model.mode(), WorkspaceMode::publish);
}

TEST(ContentView, EditWithNothingSelectedShowsTheEmptyState) {
    Window window;
    EXPECT_NE(qobject_cast<EmptyState*>(window.view.currentWorkspace()), nullptr);
    window.model.setMode(WorkspaceMode::timeline);
    EXPECT_EQ(qobject_cast<EmptyState*>(window.view.currentWorkspace()), nullptr);
    EXPECT_EQ(window.view.subtitle(), "Untitled Project");
}

TEST(ContentView, AFileThatIsNoProjectLeavesTheModeAndShowsTheAlertUntilOK) {
    QTemporaryDir folder;
    const QString notes = folder.filePath("notes.txt");
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Ride notes: nothing here is JSON");
    file.close();

    Window window;
    window.view.show();
    window.model.setMode(WorkspaceMode::compare);
    bool done = false;
    window.view.openProject(notes, [&done] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
    ASSERT_TRUE(window.model.errorMessage().has_value());
    EXPECT_TRUE(window.model.errorMessage()->startsWith("notes.txt isn't a Vexa Editor project: "))
        << window.model.errorMessage()->toStdString();
    EXPECT_EQ(window.model.mode(), WorkspaceMode::compare);

    QMessageBox* alert = window.view.errorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), "Couldn't open");
    EXPECT_EQ(alert->informativeText(), *window.model.errorMessage());
    QTest::mouseClick(alert->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(window.model.errorMessage().has_value());
}

TEST(ContentView, OpenRecentWithoutAFileDoesNothing) {
    Window window;
    NotificationCenter::post(Notification::openRecentProject);
    NotificationCenter::post(Notification::openRecentProject, 42);
    QTest::qWait(50);
    EXPECT_FALSE(window.model.errorMessage().has_value()) << window.model.errorMessage()->toStdString();
    EXPECT_EQ(window.view.openPrompt(), nullptr);
}

TEST(ContentView, MenuCommandsReachTheWindowThroughTheirNotifications) {
    Window window;
    window.view.show();
    NotificationCenter::post(Notification::openProject);
    ASSERT_NE(window.view.importer(), nullptr);
    EXPECT_EQ(window.view.importer()->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(QDir(window.model.settings().projectsFolder()).exists());
    window.view.importer()->reject();
    NotificationCenter::post(Notification::importRides);
    ASSERT_NE(window.view.importer(), nullptr);
    EXPECT_EQ(window.view.importer()->fileMode(), QFileDialog::ExistingFiles);
    window.view.importer()->reject();
}
