#pragma once

#include "Publish/PublishPost.h"
#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
#include "app/Publish/PublishView.h"
#include "app/Window/ContentView.h"
#include "app/support/TaskDrain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace vexa::app::test {

// The window at 1280 × 760 over a project "Trip" in `folder`, with a YouTube
// post of its timeline made: the Publish workspace showing it, or none.
inline PublishView* showTimelinePost(ContentView& view, AppModel& model, const QTemporaryDir& folder) {
    QDir().mkpath(folder.filePath("Trip"));
    view.resize(1280, 760);
    view.show();
    model.setProjectURL(folder.filePath("Trip/Trip.json"));
    drainTasks();
    PostsModel& posts = model.posts();
    posts.setPlaceLookup(nullptr);
    bool made = false;
    posts.createPosts({PublishPlatform::youtube}, PublishPost::Source::timeline(), QStringLiteral("Trip"),
                      [&] { made = true; });
    if (!QTest::qWaitFor([&] { return made; }, 10000)) return nullptr;
    return qobject_cast<PublishView*>(view.currentWorkspace());
}

} // namespace vexa::app::test
