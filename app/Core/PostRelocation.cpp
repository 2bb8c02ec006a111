/*
 * Points clip sources at their copied files, and fingerprints the project before and after the
 * move so that current videos can be stamped again.
 */
#include "app/Core/PostRelocation.h"

#include "app/Core/SourceFingerprint.h"

namespace vexa::app {

PublishPost::Source PostRelocation::moving(const PublishPost::Source& source) const {
    PublishPost::Source moved = source;
    // Other kinds, and clips whose file has no copy, come back unchanged.
    if (source.kind == PublishPost::Source::Kind::clip)
        if (const auto copy = this->moved.find(source.path); copy != this->moved.end())
            moved.path = copy->second;
    return moved;
}

PostRelocation::Stamps PostRelocation::stamps(const ProjectDocument& before) const {
    Stamps stamps;
    if (videos.empty() && renders.empty()) return stamps;
    const ProjectDocument after = before.relocating(moved);
    // A video already out of date before the move gets no entry.
    for (const Video& video : videos)
        if (sourceFingerprint(before, video.presetID, video.before, projectFolder) == video.renderedFrom)
            stamps.videos[video.id] = sourceFingerprint(after, video.presetID, video.after, projectFolder);
    // A render carries no stamp to compare here, so both go out for matching later.
    for (const Render& render : renders)
        stamps.renders[render.id] = {sourceFingerprint(before, render.presetID, render.before, projectFolder),
                                     sourceFingerprint(after, render.presetID, render.after, projectFolder)};
    return stamps;
}

} // namespace vexa::app
