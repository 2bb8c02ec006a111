/*
 * Sets up and ends the workspace shared by the Publish tests, and puts posts straight into the
 * model's list.
 */
#include "PublishWorkspace.h"

#include "app/Core/AppSettings.h"
#include "app/support/TaskDrain.h"

namespace vexa::app::test {

PublishWorkspace::PublishWorkspace() {
    model.posts().setPlaceLookup(nullptr);
    model.settings().setProjectsFolder(project.root.path());
}

PublishWorkspace::~PublishWorkspace() {
    // Runs before the members are destroyed, so the project and its model still exist meanwhile.
    drainTasks();
}

UUID PublishWorkspace::add(PublishPlatform platform, const std::string& name, PublishPost::Source source) {
    PublishPost post(name, platform, std::move(source));
    std::vector<PublishPost> posts = model.posts().list();
    posts.push_back(post);
    model.posts().setList(std::move(posts));
    return post.id;
}

} // namespace vexa::app::test
