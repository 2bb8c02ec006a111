/*
 * Exercises the sheet that names and saves a project, first through its plain text functions and
 * then as a live widget over an AppModel. The widget tests point the projects folder into a
 * temporary directory, find controls by the text a user sees, and read the outcome from the
 * model's project URL, pending import and sheet request. Most build the sheet directly. Two let
 * the model ask for it through presentRequests, where the request held by the model decides which
 * sheet is on screen and closing the sheet clears it.
 */
#include "app/Files/SaveProjectSheet.h"

#include "app/Core/AppSettings.h"
#include "app/Files/ProjectFiles.h"
#include "app/support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexa::app;

namespace {

struct SheetFixture : testing::Test {
    // Declared before the model so that it is destroyed after it: the folder still exists while
    // the model shuts down.
    QTemporaryDir dir;
    AppModel model;

    void SetUp() override {
        // Settings are kept in a defaults file that outlives one test, so leftovers are cleared
        // first. The folder is set second because the reset would otherwise undo it.
        model.settings().resetLocations();
        model.settings().setProjectsFolder(dir.filePath(QStringLiteral("Projects")));
    }
    // The match is on the exact text, so finding "Replace" also proves that the save button was
    // relabelled. The result is null when no button fits.
    QPushButton* button(QWidget& sheet, const QString& text) {
        for (auto* candidate : sheet.findChildren<QPushButton*>())
            if (candidate->text() == text) return candidate;
        return nullptr;
    }
    QStringList labels(QWidget& sheet) {
        QStringList texts;
        // isVisibleTo asks whether a label would show if the sheet did. Most sheets here are never
        // shown, and plain isVisible would then reject every label.
        for (auto* label : sheet.findChildren<QLabel*>())
            if (label->isVisibleTo(&sheet)) texts << label->text();
        return texts;
    }
};

} // namespace

TEST(SaveSheetTexts, TitlesMessagesAndTargets) {
    using R = SaveSheetRequest::Reason;
    EXPECT_EQ(saveSheetTitle({R::saveAs}), QStringLiteral("Save Project As"));
    EXPECT_EQ(saveSheetTitle({R::beforeImport, 3}), QStringLiteral("Save Project"));
    EXPECT_EQ(
        saveSheetMessage(SaveSheetRequest::beforeImport(1)),
        QStringLiteral("This file is copied into the project's folder, so the project needs a name first."));
    EXPECT_EQ(saveSheetMessage(SaveSheetRequest::beforeImport(3)),
              QStringLiteral(
                  "These 3 files are copied into the project's folder, so the project needs a name first."));
    // The default locale is process-wide, so it is kept here and put back below. German groups
    // thousands with a dot, which makes 1200 read "1.200" and shows that the count goes through
    // the locale.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_TRUE(saveSheetMessage(SaveSheetRequest::beforeImport(1200))
                    .startsWith(QStringLiteral("These 1.200 files")));
    QLocale::setDefault(before);
    EXPECT_TRUE(saveSheetMessage({R::save}).isEmpty());
    // The trimmed name is used twice, for the folder and for the file in it. The colon and the
    // slash each become a hyphen, so "1/2" cannot open a further folder level, and the trailing
    // slash of "/v/" is not doubled.
    EXPECT_EQ(saveSheetTarget(QStringLiteral("  Alps: day 1/2  "), QStringLiteral("/v/")),
              QStringLiteral("/v/Alps- day 1-2/Alps- day 1-2.json"));
    // A name of ".." would point at the parent folder, so it falls back to "Untitled".
    EXPECT_EQ(saveSheetTarget(QStringLiteral(".."), QStringLiteral("/v")),
              QStringLiteral("/v/Untitled/Untitled.json"));
}

TEST_F(SheetFixture, SavingATypedNameWritesTheProjectIntoItsFolder) {
    SaveProjectSheet sheet(model, {SaveSheetRequest::Reason::save});
    EXPECT_EQ(sheet.findChild<QLineEdit*>()->text(), QStringLiteral("Untitled"));
    sheet.setProjectName(QStringLiteral("  Alps: day 1/2  "));
    QTest::keyClick(sheet.findChild<QLineEdit*>(), Qt::Key_Return);
    // The sheet stays, and asks for no second save, until the file is written.
    EXPECT_FALSE(button(sheet, QStringLiteral("Save"))->isEnabled());
    // Saving finishes later from the event loop, so the test must keep events running until the
    // dialog is accepted, for at most 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.result() == QDialog::Accepted; }, 10000));
    const QString saved = dir.filePath(QStringLiteral("Projects/Alps- day 1-2/Alps- day 1-2.json"));
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(model.projectURL(), saved);
    // The field keeps the colon and the slash and loses only the outer spaces. The hyphens exist
    // in the path alone.
    EXPECT_EQ(sheet.findChild<QLineEdit*>()->text(), QStringLiteral("Alps: day 1/2"));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(SheetFixture, AnotherProjectOfTheNameTurnsSaveIntoReplace) {
    // The file must be on disk before the name is entered, since that is when the sheet looks for
    // a clash. An empty file is enough to count as one.
    QDir().mkpath(dir.filePath(QStringLiteral("Projects/Trip")));
    QFile other(dir.filePath(QStringLiteral("Projects/Trip/Trip.json")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    SaveProjectSheet sheet(model, {SaveSheetRequest::Reason::save});
    sheet.setProjectName(QStringLiteral("Trip"));
    EXPECT_TRUE(sheet.replaces());
    EXPECT_TRUE(button(sheet, QStringLiteral("Replace")));
    EXPECT_TRUE(labels(sheet).join(' ').contains(QStringLiteral("Saving replaces it.")));

    // The open project's own file is no replacement.
    model.setProjectURL(other.fileName());
    // The trailing space makes the text differ from the "Trip" already entered, yet it trims to
    // the same target, which is now the open project's own file.
    sheet.setProjectName(QStringLiteral("Trip "));
    EXPECT_FALSE(sheet.replaces());
    EXPECT_TRUE(button(sheet, QStringLiteral("Save")));
    // A name of blanks leaves nothing to save under, so the button goes back to "Save" but is
    // disabled.
    sheet.setProjectName(QStringLiteral("   "));
    EXPECT_FALSE(button(sheet, QStringLiteral("Save"))->isEnabled());
}

TEST_F(SheetFixture, SaveAsProposesACopyBesideTheProject) {
    model.setProjectURL(dir.filePath(QStringLiteral("Rides/Ride/Ride.json")));
    SaveProjectSheet sheet(model, {SaveSheetRequest::Reason::saveAs});
    // The proposal comes from the open file: Ride.json gives "Ride copy", in a folder next to
    // Ride. The projects folder from the settings plays no part.
    EXPECT_EQ(sheet.findChild<QLineEdit*>()->text(), QStringLiteral("Ride copy"));
    EXPECT_EQ(sheet.target(), dir.filePath(QStringLiteral("Rides/Ride copy/Ride copy.json")));
}

TEST_F(SheetFixture, TheNoteNamesWhatTheFolderHolds) {
    model.settings().setExportsPerProject(false);
    SaveProjectSheet plain(model, {SaveSheetRequest::Reason::save});
    EXPECT_TRUE(labels(plain).join('|').contains(QStringLiteral("for the project file.")));
    model.settings().setExportsPerProject(true);
    model.settings().setImportCopy(ImportCopy::removable);
    // Built after both settings have changed, so that its note has exports and copied media to
    // mention.
    SaveProjectSheet full(model, {SaveSheetRequest::Reason::save});
    EXPECT_TRUE(labels(full).join('|').contains(
        QStringLiteral("for the project file, its exports and copied media.")));
}

TEST_F(SheetFixture, CancelDropsAWaitingImportAndDontCopyLeavesTheProjectUnsaved) {
    model.setPendingImport(QStringList{dir.filePath(QStringLiteral("card/a.mp4"))});
    {
        SaveProjectSheet sheet(model, SaveSheetRequest::beforeImport(1));
        button(sheet, QStringLiteral("Cancel"))->click();
        EXPECT_FALSE(model.pendingImport());
    }
    // Cancel has just cleared the waiting import, so it is set again to give the next button
    // something to drop.
    model.setPendingImport(QStringList{dir.filePath(QStringLiteral("card/a.mp4"))});
    SaveProjectSheet sheet(model, SaveSheetRequest::beforeImport(1));
    button(sheet, QStringLiteral("Don't Copy"))->click();
    EXPECT_FALSE(model.pendingImport());
    EXPECT_FALSE(model.projectURL());
}

TEST_F(SheetFixture, TheWindowShowsTheSheetWhileTheModelAsksAndClearsTheRequest) {
    QWidget window;
    // From here on a request set on the model opens a sheet as a descendant of the window, which
    // is why findChild reaches it.
    SaveProjectSheet::presentRequests(model, &window);
    model.setSaveSheet(SaveSheetRequest{SaveSheetRequest::Reason::saveAs});
    auto* sheet = window.findChild<SaveProjectSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    button(*sheet, QStringLiteral("Cancel"))->click();
    EXPECT_FALSE(model.saveSheet());
}

TEST_F(SheetFixture, EscapeIsCancelAndDropsTheWaitingImport) {
    model.setPendingImport(QStringList{dir.filePath(QStringLiteral("card/a.mp4"))});
    SaveProjectSheet sheet(model, SaveSheetRequest::beforeImport(1));
    // QDialog answers Escape with reject() and not with a click on Cancel, so dropping the import
    // must not depend on that button alone.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(model.pendingImport());
    EXPECT_FALSE(model.projectURL());
}

TEST_F(SheetFixture, ANewRequestReplacesTheSheetOnScreen) {
    QWidget window;
    SaveProjectSheet::presentRequests(model, &window);
    model.setSaveSheet(SaveSheetRequest{SaveSheetRequest::Reason::saveAs});
    // A replaced sheet may be deleted. The QPointer then turns null, and the check below accepts
    // either a deleted or a hidden sheet.
    QPointer<SaveProjectSheet> first = window.findChild<SaveProjectSheet*>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Save Project As"));
    model.setSaveSheet(
        SaveSheetRequest{SaveSheetRequest::Reason::saveAs}); // the same request: the same sheet
    EXPECT_TRUE(first->isVisible());

    model.setSaveSheet(SaveSheetRequest{SaveSheetRequest::Reason::beforeCopyMedia});
    EXPECT_TRUE(!first || !first->isVisible());
    SaveProjectSheet* second = nullptr;
    // The old sheet can still be a child of the window while it waits for deletion, so the new one
    // is picked by being visible.
    for (auto* sheet : window.findChildren<SaveProjectSheet*>())
        if (sheet->isVisible()) second = sheet;
    ASSERT_TRUE(second);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Save Project"));
    // Closing the first sheet must not clear the request that replaced it.
    EXPECT_EQ(model.saveSheet(), SaveSheetRequest{SaveSheetRequest::Reason::beforeCopyMedia});
    button(*second, QStringLiteral("Cancel"))->click();
    EXPECT_FALSE(model.saveSheet());
}
