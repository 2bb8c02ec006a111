#pragma once

#include "Render/BuiltComposition.h"
#include "app/Core/Task.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QTimer;

namespace vexa::app {

// The runs behind a preview: each run builds a composition off the main thread and
// supersedes the one before it. Once a composition is on screen a run first waits
// (the host's debounce), so a burst of changes gives one build. Only the current run
// reports: a superseded one ends silently, whether it built, failed or was cancelled.
class PreviewRuns : public QObject {
    Q_OBJECT

  public:
    using Build = std::function<BuiltComposition(std::stop_token)>;

    bool building() const { return building_; }
    // Nothing waits to start and nothing runs.
    bool idle() const;
    const std::optional<QString>& error() const { return error_; }
    bool hasBuilt() const { return hasBuilt_; }
    int runsStarted() const { return runsStarted_; }

  signals:
    // The current run's composition, for the host to install.
    void built(std::shared_ptr<const BuiltComposition> composition);
    void buildingChanged(bool building);
    void errorChanged();

  protected:
    PreviewRuns(QObject* parent, int waitMilliseconds);

    // Supersedes the running run with one of `build`.
    void run(Build build);
    // Stops the running run and forgets the composition on screen, so the next run
    // starts at once; the error stays until a run succeeds.
    void forget();

  private:
    void start(uint64_t generation);
    void finish(uint64_t generation, std::shared_ptr<const BuiltComposition> composition,
                std::optional<QString> error);
    void setBuilding(bool building);

    Build build_;
    uint64_t generation_ = 0;
    Task run_;
    QTimer* wait_ = nullptr;
    int waitMilliseconds_;
    bool building_ = false;
    bool hasBuilt_ = false;
    int runsStarted_ = 0;
    std::optional<QString> error_;
};

// Builds a preview whenever its key changes: `Key` is a small value of everything
// whose change rebuilds, compared with ==.
template <class Key> class PreviewBuilder : public PreviewRuns {
  public:
    explicit PreviewBuilder(QObject* parent = nullptr, int waitMilliseconds = 200)
        : PreviewRuns(parent, waitMilliseconds) {}

    // Starts a run for `key` unless it equals the last key asked for; true when it did.
    bool request(const Key& key, Build build) {
        if (key_ && *key_ == key) return false;
        key_ = key;
        run(std::move(build));
        return true;
    }
    // Nothing to show (an emptied timeline): the running run stops, and the next
    // request, whatever its key, builds at once.
    void clear() {
        key_.reset();
        forget();
    }
    const std::optional<Key>& key() const { return key_; }

  private:
    std::optional<Key> key_;
};

} // namespace vexa::app
