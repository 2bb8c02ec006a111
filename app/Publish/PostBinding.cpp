#include "app/Publish/PostBinding.h"

#include "app/Core/AppModel.h"

#include <QDir>
#include <algorithm>

namespace vexa::app {

namespace {

template <class Posts> auto findPost(Posts& posts, const UUID& id) {
    return std::find_if(posts.begin(), posts.end(), [&](const PublishPost& post) { return post.id == id; });
}

} // namespace

std::shared_ptr<PostBinding> PostBinding::make(AppModel& model, const UUID& id) {
    const auto found = findPost(model.posts(), id);
    if (found == model.posts().end()) return nullptr;
    return std::make_shared<PostBinding>(model, *found);
}

const PublishPost& PostBinding::get() const {
    const auto found = findPost(model_.posts(), kept_.id);
    return found == model_.posts().end() ? kept_ : *found;
}

void PostBinding::set(PublishPost post) const {
    std::vector<PublishPost> posts = model_.posts();
    const auto found = findPost(posts, kept_.id);
    if (found == posts.end()) return;
    *found = std::move(post);
    model_.setPosts(std::move(posts));
}

void PostBinding::edit(const std::function<void(PublishPost&)>& change) const {
    PublishPost post = get();
    change(post);
    set(std::move(post));
}

QString videoPath(AppModel& model, const PublishPost& post) {
    if (!post.videoFile) return {};
    return QDir(model.folder(post)).filePath(QString::fromStdString(*post.videoFile));
}

} // namespace vexa::app
