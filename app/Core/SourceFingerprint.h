#pragma once

#include "Document/ProjectDocument.h"
#include "Publish/PublishPost.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vexa::app {

// 24 hex digits of what a post's video is made of: the project document (made
// without bookmarks) narrowed to the post's source, with the post's preset.
// The same document and post give the same text every time. Media inside
// `projectFolder` are named by their path from it, so the project moved with
// its media is still what the video was made of; media elsewhere by full path,
// so a clip of the same name on another card is not. Without a folder every
// path is full, as videos were stamped before.
std::string sourceFingerprint(ProjectDocument document, const PublishPost& post,
                              const std::filesystem::path& projectFolder);
// The same of what the fingerprint reads of a post: its preset and its source.
std::string sourceFingerprint(ProjectDocument document, const std::optional<std::string>& presetID,
                              const PublishPost::Source& source, const std::filesystem::path& projectFolder);

} // namespace vexa::app
