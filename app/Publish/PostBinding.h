#pragma once

#include "Core/UUID.h"
#include "Publish/PublishPost.h"
#include "app/Core/PostEntryLimit.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vexa::app {

class PostsModel;

// The two-way link between a Publish view and one post inside the model's
// posts. Reading gives the post as the model holds it now, or the copy kept
// when the binding was made once the post is gone; writing changes the post
// in place, as one change of the posts, and is dropped once the post is gone.
class PostBinding {
  public:
    // None when no post has the id.
    static std::shared_ptr<PostBinding> make(PostsModel& model, const UUID& id);

    const UUID& id() const { return kept_->id; }
    PostsModel& model() const { return model_; }
    const PublishPost& get() const;
    // The same as a copy shared with the model's other readers, which stays
    // while the posts change.
    std::shared_ptr<const PublishPost> shared() const;
    // Each gives what the model left out of a list past its most (PostsModel::change).
    PostEntriesLeftOut set(PublishPost post) const;
    // Reads, changes and writes back.
    PostEntriesLeftOut edit(const std::function<void(PublishPost&)>& change) const;

    PostBinding(PostsModel& model, std::shared_ptr<const PublishPost> kept)
        : model_(model), kept_(std::move(kept)) {}

  private:
    PostsModel& model_;
    std::shared_ptr<const PublishPost> kept_;
};

// The rendered video's location in the post's folder; empty without one.
QString videoPath(PostsModel& model, const PublishPost& post);

} // namespace vexa::app
