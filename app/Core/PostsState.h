#pragma once

#include "Core/UUID.h"
#include "Publish/PublishLibrary.h"
#include "Publish/PublishPost.h"
#include "Publish/RideFacts.h"
#include "app/Core/FreshPart.h"
#include "app/Core/ModelRequests.h"

#include <QString>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vexa::app {

// The project's posts as Publish shows them: each post, its folder and
// facts, its video's render, and the shared library of hashtags and links.
struct PostsState {
    using PostFolders = std::map<UUID, QString>;
    using PostFacts = std::map<UUID, RideFacts>;
    using PostProgress = std::map<UUID, double>;
    using PostErrors = std::map<UUID, QString>;
    using PostTasks = std::map<UUID, TaskHandle>;

    std::vector<PublishPost> posts;
    std::optional<UUID> selectedPostID;
    PostFolders postFolders;
    PostFacts postFacts;
    std::set<UUID> postFactsLoading;
    PostProgress renderProgress;
    PostErrors renderErrors;
    PostTasks renderTasks;
    std::optional<NewPostRequest> newPostRequest;
    PublishLibrary publishLibrary;
    bool publishLibraryLoaded = false;
    // What the keys the editor does not know add to each post's file, and to
    // the library's, when written back: their size checks count them.
    std::map<UUID, std::size_t> unknownPostBytes;
    std::size_t unknownLibraryBytes = 0;

    // A new project has no posts. The renders, stopped, keep their rows until
    // they end, so a post of the project opened again never shows a dead one;
    // their last errors, a New Post request on its way and the library outlive
    // the project.
    PostsState forNewProject() const {
        return freshKeeping(*this, &PostsState::renderProgress, &PostsState::renderTasks,
                            &PostsState::renderErrors, &PostsState::newPostRequest,
                            &PostsState::publishLibrary, &PostsState::publishLibraryLoaded,
                            &PostsState::unknownLibraryBytes);
    }
};

} // namespace vexa::app
