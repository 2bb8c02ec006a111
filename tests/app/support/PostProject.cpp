/*
 * Sets up a model over a temporary project with a recording Trash, and gives tests short ways to
 * read, change and reload its posts. Changes go through a copy of the post list that is set back
 * whole, and a reload returns only after the tasks it started have ended.
 */
#include "PostProject.h"

#include "Core/JSONCoding.h"
#include "TaskDrain.h"
#include "app/Core/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>

namespace vexa::app::test {

PostProject::PostProject() {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // The fake shares its log with `trash`, so a test can set `fail` or read the moved paths after
    // the model has taken the fake.
    model.posts().setTrash(std::make_unique<FakeTrash>(trash));
    QDir().mkpath(root.path() + QStringLiteral("/Trip"));
    model.setProjectURL(projectFile());
    // The project noted as recent is written now, not behind: a test that
    // fills the disk would otherwise see that write fail too, at any moment.
    EXPECT_TRUE(model.settings().flush());
}

// Refers into the model's own list, so fetch it again after an edit or a load. An unknown id
// throws.
const PublishPost& PostProject::post(const UUID& id) const {
    const auto& posts = model.posts().list();
    const auto found =
        std::find_if(posts.begin(), posts.end(), [&](const PublishPost& p) { return p.id == id; });
    if (found == posts.end()) throw std::logic_error("no such post");
    return *found;
}

void PostProject::load() {
    model.posts().loadPosts();
    drainTasks();
}

// An unknown id changes no post, yet the list is still set.
void PostProject::edit(const UUID& id, const std::function<void(PublishPost&)>& change) {
    std::vector<PublishPost> posts = model.posts().list();
    for (PublishPost& post : posts)
        if (post.id == id) change(post);
    model.posts().setList(std::move(posts));
}

PublishPost postOfHugeWords() {
    PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
    // "#" and the word: the longest string the parser takes.
    const std::string word(longestParsedString - 1, 'w');
    post.name = post.sport = post.titleTemplate = post.notes = word;
    post.text = word;
    post.hashtags = {"#" + word};
    post.tags = {word};
    return post;
}

// A file that cannot be opened reads as empty, just like an empty one.
QByteArray readAll(const QString& file) {
    QFile input(file);
    return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
}

void writeAll(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile output(file);
    // Ends this function only: the test is marked failed, but its caller runs on.
    ASSERT_TRUE(output.open(QIODevice::WriteOnly | QIODevice::Truncate));
    output.write(bytes);
}

} // namespace vexa::app::test
