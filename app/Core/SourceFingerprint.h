#pragma once

#include "Document/ProjectDocument.h"
#include "Publish/PublishPost.h"

#include <string>

namespace vexa::app {

// How the fingerprint names the media files.
enum class MediaNaming {
    // By file name: the media moved into the project, or the project with its
    // media to another disk, is still what the video was made of.
    byName,
    // By full path, as videos rendered before were stamped.
    byPath,
};

// 24 hex digits of what a post's video is made of: the project document (made
// without bookmarks) narrowed to the post's source, with the post's preset.
// The same document and post give the same text every time.
std::string sourceFingerprint(ProjectDocument document, const PublishPost& post,
                              MediaNaming naming = MediaNaming::byName);

} // namespace vexa::app
