#pragma once

#include "Core/UUID.h"
#include "Publish/PublishPost.h"
#include "app/Core/DocumentSnapshot.h"
#include "app/Core/Task.h"

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa::app {

// What each rendered video would be made of now: its source's fingerprint.
// A fingerprint encodes the whole project document, megabytes for a large
// project, so the check runs off the main thread, for every rendered post at
// once, and only when the document, the project's folder or what a rendered
// post is made of changed, never at a keystroke in a post's text.
class VideoCheck : public QObject {
    Q_OBJECT
  public:
    // What a rendered post's fingerprint reads of it.
    struct Rendered {
        UUID id;
        std::optional<std::string> presetID;
        PublishPost::Source source;

        bool operator==(const Rendered&) const = default;
    };
    // What one check covers: the document's revision, the folder media are
    // named from, and the rendered posts.
    struct Sources {
        uint64_t revision = 0;
        std::filesystem::path projectFolder;
        std::vector<Rendered> posts;

        bool operator==(const Sources&) const = default;
    };
    // The document's parts, copied on the main thread as a check starts;
    // none while there is no document to check against.
    using Snapshot = std::function<std::optional<DocumentSnapshot>()>;

    explicit VideoCheck(QObject* parent);

    // Checks the posts of `sources` unless the last check was of the same.
    // Asked for while a check runs, the newest request follows it.
    void check(Sources sources, Snapshot snapshot);
    // The post's fingerprint as last checked; none before its first check.
    const std::string* fingerprint(const UUID& id) const;
    bool isChecking() const { return running_.has_value(); }
    // How many checks ran, for the tests.
    int checks() const { return checks_; }

  signals:
    // A check ended: the fingerprints are the newest.
    void checked();

  private:
    void run(Sources sources, const Snapshot& snapshot);

    std::optional<Sources> checked_;
    std::optional<Sources> running_;
    std::optional<std::pair<Sources, Snapshot>> next_;
    std::map<UUID, std::string> fingerprints_;
    int checks_ = 0;
};

} // namespace vexa::app
