/*
 * Runs the settings view against a real AppModel and checks that the two stay in step in both
 * directions. Clicks in the view must reach the settings and their defaults file, while changes
 * made straight on the settings or the project must update the notes and rows of a view that is
 * already open. The remaining tests cover the window itself: closing by keyboard and fitting its
 * height to the screen. The bikes section is handed in as a function, so a plain label can take
 * its place.
 */
#include "app/Files/SettingsView.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/support/QtPrinting.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexa::app;

namespace {

// What the window passes in for the engine workspace's bikes.
QWidget* bikesStandIn(AppModel&, QWidget* parent) {
    // The parent owns the label, and the object name set below is how the tests find it inside the
    // view.
    auto* bikes = new QLabel(QStringLiteral("Bikes"), parent);
    bikes->setObjectName(QStringLiteral("bikesStandIn"));
    return bikes;
}

} // namespace

TEST(SettingsView, RestoreDefaultsFollowsTheSettings) {
    AppModel model;
    // The restore button is enabled as soon as a setting differs from its default, so values left
    // in the defaults file would break the first check.
    model.settings().resetLocations();
    SettingsView view(model, bikesStandIn);
    EXPECT_NE(view.findChild<QLabel*>(QStringLiteral("bikesStandIn")), nullptr);
    EXPECT_FALSE(view.restoreDefaultsButton()->isEnabled());
    // The choices are addressed by id in their button group: 2 is always, and 0, checked further
    // down, is never.
    QTest::mouseClick(view.importChoices()->button(2), Qt::LeftButton);
    EXPECT_EQ(model.settings().importCopy(), ImportCopy::always);
    EXPECT_TRUE(view.restoreDefaultsButton()->isEnabled());
    // Writes the settings out first, because the next line reads the file through a UserDefaults
    // of its own and not through the model.
    ASSERT_TRUE(model.settings().flush());
    EXPECT_EQ(UserDefaults(UserDefaults::standardFile()).text("importCopy"), "always");
    QTest::mouseClick(view.restoreDefaultsButton(), Qt::LeftButton);
    EXPECT_EQ(model.settings().importCopy(), ImportCopy::never);
    EXPECT_TRUE(view.importChoices()->button(0)->isChecked());
    EXPECT_FALSE(view.restoreDefaultsButton()->isEnabled());
}

TEST(SettingsView, ExportsAndImportNotesFollowTheProject) {
    AppModel model;
    AppSettings& settings = model.settings();
    settings.resetLocations();
    QTemporaryDir dir;
    settings.setProjectsFolder(dir.filePath(QStringLiteral("P")));
    SettingsView view(model, bikesStandIn);
    // Until the project is saved it has no folder name, so the example shows the placeholder
    // PROJECT_NAME under the projects folder.
    EXPECT_TRUE(view.exampleText().endsWith(QStringLiteral("/P/PROJECT_NAME/exports")));
    EXPECT_TRUE(view.untitledNoteShown());
    EXPECT_FALSE(view.exportsFolderRowShown());
    // Nothing is copied at this setting, so the note names no folder and has no slash.
    EXPECT_FALSE(view.importNoteText().contains(QStringLiteral("/")));

    settings.setImportCopy(ImportCopy::removable);
    EXPECT_TRUE(view.importNoteText().contains(QStringLiteral(" PROJECT_NAME/media,")));
    // With a saved project both paths follow the folder its file lies in, R/Trip, and no longer
    // the projects folder P.
    model.setProjectURL(dir.filePath(QStringLiteral("R/Trip/Trip.json")));
    EXPECT_TRUE(view.exampleText().endsWith(QStringLiteral("/R/Trip/exports")));
    EXPECT_TRUE(view.importNoteText().contains(QStringLiteral("/R/Trip/media,")));
    EXPECT_FALSE(view.untitledNoteShown());

    QTest::mouseClick(view.exportsPerProjectToggle(), Qt::LeftButton);
    EXPECT_FALSE(settings.exportsPerProject());
    EXPECT_TRUE(view.exportsFolderRowShown());
    settings.setExportsFolder(dir.filePath(QStringLiteral("All")));
    EXPECT_TRUE(view.exampleText().endsWith(QStringLiteral("/All")));
    // Keeps the temporary folder's path from staying behind in the stored settings.
    settings.resetLocations();
}

TEST(SettingsView, EscapeAndControlWCloseTheWindow) {
    AppModel model;
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // The window deletes itself on closing, so a QPointer watches it: the wait below ends only
        // when the object is gone, not merely hidden. Each key sequence therefore gets a new
        // window.
        QPointer<SettingsView> view(&SettingsView::showWindow(model, bikesStandIn));
        view->activateWindow();
        // Shortcuts are delivered only in an active window, so sending the keys earlier could do
        // nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view));
        QTest::keySequence(view, keys);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view; })) << keys.toString().toStdString();
    }
}

// The height follows the rows up to the screen's room; a section taller than
// that scrolls instead of running off the screen, its last row still reachable.
TEST(SettingsView, ALongSectionScrollsWithinTheScreen) {
    AppModel model;
    const auto tall = [](AppModel&, QWidget* parent) {
        auto* bikes = new QLabel(QStringLiteral("Bikes"), parent);
        bikes->setObjectName(QStringLiteral("bikesStandIn"));
        bikes->setFixedHeight(3000);
        return bikes;
    };
    for (const bool isTall : {false, true}) {
        // A lambda and a function have different types, so both are wrapped as Section to give the
        // conditional one common type.
        SettingsView view(model, isTall ? SettingsView::Section(tall) : SettingsView::Section(bikesStandIn));
        view.show();
        // Lets the pending show and layout events run before anything is measured.
        QCoreApplication::processEvents();
        const int room = view.screen()->availableGeometry().height();
        auto* label = view.findChild<QLabel*>(QStringLiteral("bikesStandIn"));
        ASSERT_NE(label, nullptr);
        EXPECT_LE(view.height(), room) << isTall;
        // Only the 3000 px label can be taller than the window. The short one must fit inside it
        // whole.
        EXPECT_EQ(view.height() < label->height(), isTall);
        auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), isTall);
        // Nothing is cut at the side, the scroll bar included.
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << isTall;
        // Together with the check above this fixes the width from both sides: no wider than the
        // viewport, no narrower than the contents need.
        EXPECT_GE(scroll->widget()->width(), scroll->widget()->minimumSizeHint().width()) << isTall;
        // Scrolls only as far as needed. The position stays 0 when the label is already in view,
        // and rises above 0 when its end lies further down.
        scroll->ensureWidgetVisible(label, 0, 0);
        EXPECT_EQ(scroll->verticalScrollBar()->value() > 0, isTall);
    }
}
