/*
 * Reads and writes one post of the model by its id, holding a shared copy from the moment of
 * binding. Reads ask the model first and fall back on that copy; writes go through the model's
 * change call alone, so the copy never takes an edit.
 */
#include "app/Publish/PostBinding.h"

#include "app/Core/PostsModel.h"

#include <QDir>

namespace vexa::app {

std::shared_ptr<PostBinding> PostBinding::make(PostsModel& model, const UUID& id) {
    std::shared_ptr<const PublishPost> kept = model.shared(id);
    if (!kept) return nullptr;
    return std::make_shared<PostBinding>(model, std::move(kept));
}

const PublishPost& PostBinding::get() const {
    // Through the model's index: every section asks, and a walk of the list
    // would look at thousands of posts each time.
    const PublishPost* found = model_.find(kept_->id);
    // The reference may point into the model's own list: use shared() to hold a post across
    // changes.
    return found ? *found : *kept_;
}

std::shared_ptr<const PublishPost> PostBinding::shared() const {
    std::shared_ptr<const PublishPost> now = model_.shared(kept_->id);
    return now ? now : kept_;
}

PostEntriesLeftOut PostBinding::set(PublishPost post) const {
    return model_.change(kept_->id, [&](PublishPost& listed) { listed = std::move(post); });
}

PostEntriesLeftOut PostBinding::edit(const std::function<void(PublishPost&)>& change) const {
    return model_.change(kept_->id, change);
}

QString videoPath(PostsModel& model, const PublishPost& post) {
    // No video gives an empty path, not the folder's.
    if (!post.videoFile) return {};
    return QDir(model.folder(post)).filePath(QString::fromStdString(*post.videoFile));
}

} // namespace vexa::app
