#include "app/Publish/FactsRequests.h"

#include "app/Core/PostsModel.h"

namespace vexa::app {

bool FactsRequests::refreshIfStale(const PublishPost& post) {
    Basis basis{post.source, post.scope, model_.sourceGeneration(post)};
    // Facts the model let go since (another project read in) are asked for again.
    const bool held = model_.postFacts().contains(post.id) || model_.postFactsLoading().contains(post.id);
    if (const auto found = asked_.find(post.id); found != asked_.end() && found->second == basis && held)
        return false;
    asked_.insert_or_assign(post.id, std::move(basis));
    model_.refreshFacts(post.id);
    return true;
}

} // namespace vexa::app
