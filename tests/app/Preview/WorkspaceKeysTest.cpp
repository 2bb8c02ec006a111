// Where a workspace's keys work: a single key while the workspace shows and focus
// is anywhere in its window but a text field; arrows only with focus inside it.
#include "app/Preview/WorkspaceKeys.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

TEST(WorkspaceKeys, SingleKeysWorkFromAnywhereInTheWindowButATextField) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* sidebar = new QListWidget(&window);
    sidebar->addItems({QStringLiteral("ride one"), QStringLiteral("ride two")});
    auto* workspace = new QWidget(&window);
    workspace->setFocusPolicy(Qt::ClickFocus);
    auto* hidden = new QWidget(&window); // another workspace, not on screen
    auto* field = new QLineEdit(workspace);
    row->addWidget(sidebar);
    row->addWidget(workspace);
    row->addWidget(hidden);
    int added = 0, hiddenAdded = 0, stepped = 0;
    addWorkspaceKey(*workspace, QStringLiteral("Add"), Qt::Key_A, [&] { ++added; });
    addWorkspaceKey(*workspace, QStringLiteral("Add After"), Qt::SHIFT | Qt::Key_A, [&] { ++added; });
    addWorkspaceKey(*hidden, QStringLiteral("Add"), Qt::Key_A, [&] { ++hiddenAdded; });
    addWorkspaceKey(*workspace, QStringLiteral("Next Frame"), Qt::Key_Right, [&] { ++stepped; });
    window.show();
    hidden->hide();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        QWidget* focus;
        QKeyCombination key;
        int added, stepped;
    };
    const std::vector<Case> cases{
        {sidebar, Qt::Key_A, 1, 0},              // a sidebar row was clicked
        {sidebar, Qt::SHIFT | Qt::Key_A, 1, 0},  // Shift still makes a single key
        {sidebar, Qt::Key_Right, 0, 0},          // the list keeps its arrows
        {field, Qt::Key_A, 0, 0},                // a text field keeps its letters
        {workspace, Qt::Key_Right, 0, 1},        // inside the workspace
        {workspace, Qt::CTRL | Qt::Key_A, 0, 0}, // no such key
    };
    for (const Case& c : cases) {
        added = stepped = 0;
        c.focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.focus->hasFocus(); }, 2000));
        QTest::keyClick(c.focus, c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(added, c.added) << c.focus->metaObject()->className() << " " << c.key.toCombined();
        EXPECT_EQ(stepped, c.stepped) << c.focus->metaObject()->className();
    }
    EXPECT_EQ(hiddenAdded, 0);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
}

} // namespace
} // namespace vexa::app
