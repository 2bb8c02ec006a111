/*
 * Keeps a fingerprint per rendered post by running one background check at a time. A request
 * either starts a task on a copy of the document or waits in a single slot, where a newer one
 * replaces it. When the task ends, its results are stored, the waiting request is taken up, and
 * only then is the signal sent.
 */
#include "app/Core/VideoCheck.h"

#include "app/Core/SourceFingerprint.h"

#include <exception>
#include <utility>

namespace vexa::app {

VideoCheck::VideoCheck(QObject* parent) : QObject(parent) {}

void VideoCheck::check(Sources sources, Snapshot snapshot) {
    if (running_) {
        next_.emplace(std::move(sources), std::move(snapshot));
        return;
    }
    next_.reset();
    // Without a rendered post there is nothing to check, whatever changed.
    if (sources.posts.empty() || checked_ == sources) return;
    run(std::move(sources), snapshot);
}

const std::string* VideoCheck::fingerprint(const UUID& id) const {
    const auto found = fingerprints_.find(id);
    return found == fingerprints_.end() ? nullptr : &found->second;
}

void VideoCheck::run(Sources sources, const Snapshot& snapshot) {
    std::optional<DocumentSnapshot> parts;
    try {
        parts = snapshot();
    } catch (const std::exception&) {
        // No document to check against: the videos stay as last told.
    }
    if (!parts) return;
    running_ = sources;
    ++checks_;
    runTask(
        this,
        [parts = std::move(*parts), sources = std::move(sources)]() mutable {
            const ProjectDocument document = parts.document(false);
            // Frees the copied parts before the fingerprints are worked out, as the document is
            // already built.
            parts = {};
            std::map<UUID, std::string> fingerprints;
            for (const Rendered& post : sources.posts)
                fingerprints[post.id] =
                    sourceFingerprint(document, post.presetID, post.source, sources.projectFolder);
            return fingerprints;
        },
        [this](TaskOutcome<std::map<UUID, std::string>> outcome) {
            Sources ran = std::move(*running_);
            // Must be cleared before the waiting request is passed to check(), which would
            // otherwise just queue it again.
            running_.reset();
            // After a failed task the old fingerprints stay and checked_ is unchanged, so the same
            // sources can be tried again.
            if (outcome.value) {
                fingerprints_ = std::move(*outcome.value);
                checked_ = std::move(ran);
            }
            if (auto next = std::exchange(next_, std::nullopt)) check(std::move(next->first), next->second);
            emit checked();
        });
}

} // namespace vexa::app
