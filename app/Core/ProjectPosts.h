#pragma once

#include "Core/Job.h"
#include "Core/UUID.h"
#include "Publish/PublishLibrary.h"
#include "Render/BuiltComposition.h"
#include "Render/ExportPreset.h"
#include "app/Core/PlaceLookup.h"
#include "app/Core/PostTrash.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vexa::app {

// The working parts behind the model's post commands that no view reads: the
// pending saves, the Trash and the library file. A child of the model.
class ProjectPosts : public QObject {
    Q_OBJECT

  public:
    explicit ProjectPosts(QObject* parent = nullptr);

    // How long a post waits after its last change before it is written.
    static constexpr int saveDelayMs = 500;

    // (Re)starts the post's one save timer; saveDue follows once it runs out.
    void scheduleSave(const UUID& id);
    // The posts with a save waiting.
    std::vector<UUID> pendingSaves() const;
    bool isSavePending(const UUID& id) const;
    void dropSave(const UUID& id);

    PostTrash& trash() { return *trash_; }
    void setTrash(std::unique_ptr<PostTrash> trash) { trash_ = std::move(trash); }

    // Where place names come from: the gazetteer on this machine unless a
    // test gives its own; none: every lookup finds nothing.
    std::shared_ptr<const PlaceLookup> placeLookup() const { return placeLookup_; }
    void setPlaceLookup(std::shared_ptr<const PlaceLookup> lookup) { placeLookup_ = std::move(lookup); }

    // Writes a post's movie; the library's exporter unless a test gives its own.
    using MovieWriter = std::function<void(const BuiltComposition&, const ExportPreset&,
                                           const std::filesystem::path&, std::stop_token, const Progress&)>;
    const MovieWriter& movieWriter() const { return movieWriter_; }
    void setMovieWriter(MovieWriter writer);

    // The library file of `path`; a new one when the projects folder moved.
    PublishLibraryFile& libraryFile(const std::filesystem::path& path);

  signals:
    void saveDue(const vexa::UUID& id);

  private:
    std::map<UUID, QTimer*> saveTimers_;
    std::unique_ptr<PostTrash> trash_ = PostTrash::system();
    std::optional<PublishLibraryFile> libraryFile_;
    std::shared_ptr<const PlaceLookup> placeLookup_;
    MovieWriter movieWriter_;
};

} // namespace vexa::app
