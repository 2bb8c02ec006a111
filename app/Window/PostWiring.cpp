// The window's share of the posts: they load with each project, and every
// post that changes in place is saved half a second later.
#include "app/Core/AppModel.h"
#include "app/Window/ContentView.h"

namespace vexa::app {

void ContentView::connectPosts() {
    connect(&model_, &AppModel::projectURLChanged, this, [this] { model_.loadPosts(); });
    connect(&model_, &AppModel::postsChanged, this, [this] {
        for (const PublishPost& post : model_.posts()) {
            const auto before = std::find_if(savedPosts_.begin(), savedPosts_.end(),
                                             [&](const PublishPost& old) { return old.id == post.id; });
            if (before != savedPosts_.end() && !(*before == post)) model_.scheduleSave(post.id);
        }
        savedPosts_ = model_.posts();
    });
    model_.loadPosts();
}

} // namespace vexa::app
