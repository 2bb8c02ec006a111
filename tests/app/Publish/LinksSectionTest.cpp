#include "app/Publish/LinksSection.h"

#include "Core/CountCap.h"
#include "PublishWorkspace.h"
#include "app/Core/PostsModel.h"
#include "app/Publish/PostEditor.h"
#include "app/support/TaskDrain.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

struct Links : testing::Test, PublishWorkspace {};

// A post of the most links shows, edits and saves them through the few rows in view.
TEST_F(Links, ThePostsMostLinksAreEditedThroughTheRowsInView) {
    const UUID id = add(PublishPlatform::youtube);
    edit(id, [](PublishPost& p) {
        for (std::size_t i = 0; i < mostPostEntries; ++i)
            p.links.emplace_back("Route " + std::to_string(i), "https://example.com/" + std::to_string(i));
    });
    PostEditor editor(bind(id));
    editor.resize(900, 700);
    editor.show();
    QApplication::setActiveWindow(&editor);
    LinksSection* links = editor.section<LinksSection>();
    ASSERT_EQ(links->rowCount(), int(mostPostEntries));
    // A label and an address for each row in view and the one scrolling in.
    const auto madeFields = [&] { return links->findChildren<QLineEdit*>().size(); };
    EXPECT_LE(madeFields(), 20);
    auto* list = links->findChild<QAbstractScrollArea*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(links->labelField(0)->text(), QStringLiteral("Route 0"));
    EXPECT_EQ(links->labelField(999), nullptr);

    links->labelField(0)->setFocus();
    QTest::keyClicks(links->labelField(0), QStringLiteral(" up"));
    EXPECT_EQ(post(id).links[0].label, "Route 0 up");

    // At the end of the list its last rows are there to type in and remove.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_NE(links->urlField(999), nullptr);
    EXPECT_EQ(links->urlField(999)->text(), QStringLiteral("https://example.com/999"));
    EXPECT_EQ(links->labelField(0), nullptr);
    links->urlField(998)->setFocus();
    QTest::keyClicks(links->urlField(998), QStringLiteral("/map"));
    QTest::mouseClick(links->removeButton(999), Qt::LeftButton);
    ASSERT_EQ(post(id).links.size(), mostPostEntries - 1);
    EXPECT_EQ(links->rowCount(), int(mostPostEntries) - 1);
    EXPECT_LE(madeFields(), 20);

    model.posts().flush();
    drainTasks();
    project.load();
    const std::vector<PublishLink>& saved = post(id).links;
    ASSERT_EQ(saved.size(), mostPostEntries - 1);
    EXPECT_EQ(saved[0].label, "Route 0 up");
    EXPECT_EQ(saved[998].url, "https://example.com/998/map");
    EXPECT_EQ(saved[997].url, "https://example.com/997");
    drainTasks();
}

} // namespace
