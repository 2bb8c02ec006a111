#pragma once

#include "Core/UUID.h"
#include "Publish/PublishPost.h"

#include <cstdint>
#include <map>

namespace vexa::app {

class PostsModel;

// What each post's facts were last asked for from: its source, its scope and
// the data of its rides. The Publish workspace keeps one for every editor it
// shows, so selecting a post again asks for nothing while these stand and the
// model still holds the facts or is working them out.
class FactsRequests {
  public:
    explicit FactsRequests(PostsModel& model) : model_(model) {}

    // Asks the model to work the post's facts out again unless they were asked
    // for from what the post covers now; returns whether it asked.
    bool refreshIfStale(const PublishPost& post);

  private:
    struct Basis {
        PublishPost::Source source;
        FactScope scope;
        uint64_t generation = 0; // of the rides' data: a line-up landing later refreshes
        bool operator==(const Basis&) const = default;
    };

    PostsModel& model_;
    std::map<UUID, Basis> asked_;
};

} // namespace vexa::app
