/*
 * Delays the saves of posts with one single-shot timer per post id, and holds the movie writer and
 * the library file. When a timer runs out, saveDue is emitted; writing the post is left to whoever
 * listens.
 */
#include "app/Core/ProjectPosts.h"

#include "Render/Exporter.h"
#include "app/Core/OfflinePlaces.h"

namespace vexa::app {

ProjectPosts::ProjectPosts(QObject* parent)
    : QObject(parent), placeLookup_(std::make_shared<OfflinePlaces>()), movieWriter_(&Exporter::exportMovie) {
}

void ProjectPosts::setMovieWriter(MovieWriter writer) {
    // An empty writer brings back the default, so the stored one can always be called.
    movieWriter_ = writer ? std::move(writer) : MovieWriter(&Exporter::exportMovie);
}

void ProjectPosts::scheduleSave(const UUID& id) {
    QTimer*& timer = saveTimers_[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(saveDelayMs);
        connect(timer, &QTimer::timeout, this, [this, id] { emit saveDue(id); });
    }
    // Starting a running timer restarts it, so a burst of edits ends in one save.
    timer->start();
}

std::vector<UUID> ProjectPosts::pendingSaves() const {
    std::vector<UUID> ids;
    for (const auto& [id, timer] : saveTimers_)
        if (timer->isActive()) ids.push_back(id);
    return ids;
}

bool ProjectPosts::isSavePending(const UUID& id) const {
    const auto found = saveTimers_.find(id);
    return found != saveTimers_.end() && found->second->isActive();
}

void ProjectPosts::dropSave(const UUID& id) {
    const auto found = saveTimers_.find(id);
    if (found == saveTimers_.end()) return;
    found->second->stop();
    // deleteLater allows this to be called from the timer's own timeout.
    found->second->deleteLater();
    saveTimers_.erase(found);
}

PublishLibraryFile& ProjectPosts::libraryFile(const std::filesystem::path& path) {
    // Another path replaces the object, so references returned earlier must not be kept.
    if (!libraryFile_ || libraryFile_->path() != path) libraryFile_.emplace(path);
    return *libraryFile_;
}

} // namespace vexa::app
