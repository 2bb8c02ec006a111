/*
 * Checks what the project header and the project menu show and allow while an AppModel goes from
 * untitled to saved, edited or opening, and how the question about copying media is worded. The
 * tests change the model, directly or through ProjectFiles, then read the header and the menu
 * back. A header follows the model by itself, sometimes only after the event loop has run, hence
 * the short waits. Where the menu's entries should differ, a fresh QMenu is filled after the
 * change.
 */
#include "app/Files/ProjectHeader.h"

#include "FakeDesktop.h"
#include "MenuTitles.h"
#include "app/Core/AppSettings.h"
#include "app/Core/Notifications.h"
#include "app/Core/SheetPresenters.h"
#include "app/Files/ProjectFiles.h"
#include "app/Files/ProjectMenu.h"
#include "app/support/QtPrinting.h"
#include "app/support/SampleMedia.h"
#include "app/support/SaveAndWait.h"

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexa::app;

namespace {

// Gives each test its own model and a temporary Projects folder. The folder is declared before the
// model, so it is destroyed after it and the paths last as long as the model does.
struct HeaderFixture : testing::Test {
    QTemporaryDir dir;
    AppModel model;
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The reset comes first, so that the temporary folder is the setting that remains.
        model.settings().resetLocations();
        model.settings().setProjectsFolder(dir.filePath(QStringLiteral("Projects")));
    }
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // next.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST(CopyMediaMessage, NamesCountsSizesMissingFilesAndSpace) {
    MediaSummary one{{QStringLiteral("/c/a.mp4")}, {}, 800, 800, std::nullopt};
    EXPECT_TRUE(
        copyMediaMessage(one, QStringLiteral("/v/Trip"))
            .startsWith(QStringLiteral("Copies 1 file (800 bytes) into /v/Trip/media. The originals stay")));
    // Unknown free space (nullopt) doesn't block the copy.
    EXPECT_TRUE(copyFits(one));

    // The space needed is the fourth value, 2000, and not the 3000 before it. With exactly 2000
    // free the copy is refused, since some space must be left over.
    MediaSummary three{{QStringLiteral("/c/a.mp4"), QStringLiteral("/c/b.mp4"), QStringLiteral("/c/c.mp4")},
                       {QStringLiteral("/x/A.mp4"), QStringLiteral("/x/B.mp4")},
                       3000,
                       2000,
                       2000};
    const QString message = copyMediaMessage(three, QStringLiteral("/v/Trip"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Copies 3 files (")));
    EXPECT_TRUE(message.contains(
        QStringLiteral("\n\nNot found, so left as they are: A.mp4, B.mp4. Is the card or drive connected?")));
    EXPECT_TRUE(
        message.endsWith(QStringLiteral("\n\nNot enough space: this needs 2.0 kB and 2.0 kB is free.")));
    EXPECT_FALSE(copyFits(three));
    // One byte more than needed is enough: 2001 against 2000.
    three.available = 2001;
    EXPECT_TRUE(copyFits(three));
    EXPECT_FALSE(copyMediaMessage(three, QStringLiteral("/v")).contains(QStringLiteral("Not enough space")));
}

TEST_F(HeaderFixture, ANewProjectAndASavedOne) {
    ProjectHeader header(model);
    EXPECT_EQ(header.nameText(), QStringLiteral("Untitled Project"));
    EXPECT_EQ(header.statusText(), QStringLiteral("New project"));
    // The header is never shown here, so isVisible() would be false whatever its state.
    // isVisibleTo() tells whether the button would appear along with the header.
    EXPECT_FALSE(header.saveButton()->isVisibleTo(&header));
    EXPECT_FALSE(header.editedDotShown());
    EXPECT_TRUE(header.folderText().isEmpty());

    // The path puts Trip.json straight into Projects, yet the folder shown afterwards must end in
    // /Projects/Trip.
    ASSERT_TRUE(vexa::app::test::saveAndWait(ProjectFiles::of(model),
                                             dir.filePath(QStringLiteral("Projects/Trip.json"))));
    // Lets the event loop run once, so that updates queued by the save reach the header.
    QTest::qWait(1);
    EXPECT_EQ(header.nameText(), QStringLiteral("Trip"));
    EXPECT_TRUE(header.statusText().startsWith(QStringLiteral("Saved ")));
    EXPECT_TRUE(header.folderText().endsWith(QStringLiteral("/Projects/Trip")));
    EXPECT_FALSE(header.saveButton()->isVisibleTo(&header));
}

TEST_F(HeaderFixture, TheCopyQuestionFollowsTheModelAndClearsIt) {
    ProjectHeader header(model);
    // Needs 10 bytes with 5 free, so the question must appear with its Copy button disabled. The
    // alert is read with no wait: it has to exist once the setter returns.
    model.setCopyMediaPrompt(MediaSummary{{QStringLiteral("/c/a.mp4")}, {}, 10, 10, 5});
    QMessageBox* alert = header.copyAlert();
    ASSERT_TRUE(alert);
    QPushButton* copy = nullptr;
    for (auto* button : alert->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Copy")) copy = button;
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("Not enough space")));
    // Dismissing the alert must also clear the prompt in the model, or the question would still
    // count as pending there.
    alert->reject();
    EXPECT_FALSE(model.copyMediaPrompt());
}

TEST_F(HeaderFixture, TheProjectMenuFollowsTheProject) {
    QMenu empty;
    addProjectMenuItems(empty, model);
    EXPECT_EQ(vexa::test::menuTitles(empty),
              (QStringList{QStringLiteral("Save Project As…"), QStringLiteral("New Project"),
                           QStringLiteral("—"), QStringLiteral("Project Settings…")}));
    // Only the model's path is set and nothing is written, which is enough for the menu to offer
    // the entries of a saved project.
    model.setProjectURL(dir.filePath(QStringLiteral("Projects/Trip/Trip.json")));
    QMenu saved;
    addProjectMenuItems(saved, model);
    EXPECT_EQ(vexa::test::menuTitles(saved).front(), QStringLiteral("Show in File Manager"));

    // While the override is in scope, the request to show the project lands in the fake's list of
    // calls and no real file manager opens.
    FakeDesktop desktop;
    Desktop::Override use(desktop);
    saved.actions()[0]->trigger();
    EXPECT_EQ(desktop.calls, QStringList{QStringLiteral("show ") + *model.projectURL()});
    saved.actions()[1]->trigger();
    EXPECT_EQ(model.saveSheet(), SaveSheetRequest{SaveSheetRequest::Reason::saveAs});
    // A spy records only what is emitted after it is made, so it has to be in place before the
    // entry is triggered.
    QSignalSpy posted(&NotificationCenter::shared(), &NotificationCenter::posted);
    saved.actions()[2]->trigger();
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted[0][0].value<Notification>(), Notification::newProject);
}

TEST_F(HeaderFixture, NothingThatWritesTheProjectCanBeUsedWhileItOpens) {
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 0);
    ProjectHeader header(model);
    bool opened = false;
    model.open(vexa::ProjectDocument{}, dir.filePath(QStringLiteral("Projects/B/B.json")),
               [&] { opened = true; });
    // Filled while the project is opening. The same action is checked again at the end, so its
    // enabled state has to change in a menu that already exists.
    QMenu menu;
    addProjectMenuItems(menu, model);
    QAction* saveAs = nullptr;
    for (QAction* action : menu.actions())
        if (action->text() == QStringLiteral("Save Project As…")) saveAs = action;
    ASSERT_TRUE(saveAs);
    // Checked before any event runs: an empty project opens within one.
    ASSERT_TRUE(model.isOpening());
    EXPECT_FALSE(header.saveButton()->isEnabled());
    EXPECT_FALSE(saveAs->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 10000));
    // The callback may run before the header and menu have heard of the end of opening; one more
    // turn of the event loop lets them catch up.
    QTest::qWait(1);
    EXPECT_TRUE(header.saveButton()->isEnabled());
    EXPECT_TRUE(saveAs->isEnabled());
}

TEST_F(HeaderFixture, AnInOutChangeShowsAsEdited) {
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 0);
    ASSERT_TRUE(vexa::app::test::saveAndWait(ProjectFiles::of(model),
                                             dir.filePath(QStringLiteral("Projects/Trip/Trip.json"))));
    // Made after the save, so the header starts from a saved project and the dot can only come
    // from the change below.
    ProjectHeader header(model);
    RideItem* ride = model.rides().front();
    // The change is made on the ride and not through the model, so this checks that an edit inside
    // an item reaches the header.
    ride->setClipEnd(ride->clipEnd() / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return header.editedDotShown(); }, 5000));
    EXPECT_EQ(header.statusText(), QStringLiteral("Edited · not saved"));
}

TEST_F(HeaderFixture, AnEntryForASheetNobodyShowsIsHidden) {
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 0);
    const QString analyze = QStringLiteral("Analyze Engine Sound of All Rides…");
    QMenu without;
    addProjectMenuItems(without, model);
    EXPECT_FALSE(vexa::test::menuTitles(without).contains(analyze));
    // Registering a presenter for the sheet is what brings the entry in. Without one it is left
    // out altogether, not just disabled.
    SheetPresenters::of(model).add(SheetPresenters::Sheet::engine);
    QMenu with;
    addProjectMenuItems(with, model);
    EXPECT_TRUE(vexa::test::menuTitles(with).contains(analyze));
}
