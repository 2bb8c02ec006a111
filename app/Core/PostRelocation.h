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
    // A render under way: its stamp, made of the project as it started, is
    // taken over for the moved project when it is the stamp of the project
    // as the copy found it.
    struct Render {
        UUID id;
        std::optional<std::string> presetID;
        PublishPost::Source before;
        PublishPost::Source after;
    };
    struct Restamp {
        std::string before;
        std::string after;
    };
    struct Stamps {
        std::map<UUID, std::string> videos; // the new stamp of each video, by post
        std::map<UUID, Restamp> renders;
    };
    std::map<std::string, std::string> moved; // the copy of each file, by the original's path
    std::vector<Video> videos;
    std::vector<Render> renders;
    std::filesystem::path projectFolder;

    // The post's source once the media moved.
    PublishPost::Source moving(const PublishPost::Source& source) const;
    // The new stamp of each video that `before` (the document, without
    // bookmarks, as the copy found it) still makes, and each render's stamps
    // of `before` and of the moved project.
    Stamps stamps(const ProjectDocument& before) const;
};

} // namespace vexa::app
