#pragma once

#include "Core/UUID.h"
#include "Document/ProjectDocument.h"
#include "Publish/PublishPost.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa::app {

// What the media moving to their copies does to the posts: each clip post
// follows its ride's file, and each rendered video that was up to date is
// stamped again as made of the moved project. Gathered on the main thread;
// the stamps, which encode the whole document twice a video, are made on any.
struct PostRelocation {
    struct Video {
        UUID id;
        std::optional<std::string> presetID;
        PublishPost::Source before;
        PublishPost::Source after;
        std::string renderedFrom;
    };
    std::map<std::string, std::string> moved; // the copy of each file, by the original's path
    std::vector<Video> videos;
    std::filesystem::path projectFolder;

    // The post's source once the media moved.
    PublishPost::Source moving(const PublishPost::Source& source) const;
    // The new stamp of each video that `before` (the document, without
    // bookmarks, as the copy found it) still makes, by post.
    std::map<UUID, std::string> stamps(const ProjectDocument& before) const;
};

} // namespace vexa::app
