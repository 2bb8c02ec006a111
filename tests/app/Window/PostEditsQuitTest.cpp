// Typing in the post editor and quitting at once: every kind of field's text
// reaches the post's file by the time the process ends.
#include "TaskDrain.h"
#include "app/Core/AppModel.h"
#include "app/Publish/FactsSection.h"
#include "app/Publish/PostEditor.h"
#include "app/Publish/PostHeader.h"
#include "app/Publish/PublishView.h"
#include "app/Window/ContentView.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vexa::app;

namespace {

// The model and its window, made and gone in the order the application's are.
struct EditorWindow {
    // Declared before the view because members are built in this order and destroyed in reverse:
    // the view is handed this model, and is gone before the model is.
    AppModel model;
    ContentView view{model, LaunchOptions({QStringLiteral("vexa-editor")})};
};

struct Field {
    const char* name;
    // A lookup instead of a widget, since each pass of the test builds a new window and a pointer
    // from one pass would not outlive it.
    std::function<QWidget*(PostEditor&)> find;
};

const Field fields[] = {
    {"the name (saved as typed)", [](PostEditor& e) { return e.section<PostHeader>()->nameField(); }},
    {"the sport", [](PostEditor& e) { return e.section<FactsSection>()->sportField(); }},
    {"the notes", [](PostEditor& e) { return e.findChild<QPlainTextEdit*>(QStringLiteral("notes")); }},
    {"the tags (handed over when the field goes)",
     [](PostEditor& e) { return e.findChild<QPlainTextEdit*>(QStringLiteral("tags")); }},
};

TEST(PostEditsQuit, WhatWasTypedInAnyFieldIsInThePostsFileWhenTheProcessEnds) {
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        QTemporaryDir folder;
        QDir().mkpath(folder.filePath("Trip"));
        // Kept outside the block so the path outlives the window and the model that gave it.
        QString json;
        {
            auto window = std::make_unique<EditorWindow>();
            window->view.resize(1280, 760);
            window->view.show();
            window->model.setProjectURL(folder.filePath("Trip/Trip.json"));
            vexa::app::test::drainTasks();
            PostsModel& posts = window->model.posts();
            posts.setPlaceLookup(nullptr);
            bool made = false;
            posts.createPosts({vexa::PublishPlatform::youtube}, vexa::PublishPost::Source::timeline(),
                              QStringLiteral("Trip"), [&] { made = true; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return made; }, 10000));
            json = posts.folder(posts.list().front()) + QStringLiteral("/post.json");
            // The test never switches workspace itself, so this holds only if Publish is current
            // by now, with the new post in its editor.
            const auto* publish = qobject_cast<PublishView*>(window->view.currentWorkspace());
            ASSERT_TRUE(publish && publish->editor());
            QWidget* typed = field.find(*publish->editor());
            ASSERT_NE(typed, nullptr);
            typed->setFocus();
            // Nothing waits between the last key and the close, so a save put off by a timer gets
            // no time to run.
            QTest::keyClicks(typed, QStringLiteral("zq7 last words"));
            window->view.closeWithoutAsking();
            // Destroys the view and then the model, so the read below finds only what was written
            // by the end of their destructors.
            window.reset();
        }
        QFile file(json);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Looked for anywhere in the file, so one check serves every field, whatever key its text
        // is stored under.
        EXPECT_TRUE(file.readAll().contains("zq7 last words"));
    }
}

} // namespace
