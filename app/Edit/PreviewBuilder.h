#pragma once

#include "Render/BuiltComposition.h"
#include "Widgets/OverlayConfig.h"
#include "app/Core/Task.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

class QTimer;

namespace vexa::app {

// Everything whose change rebuilds the Edit preview: the derived ride (by identity),
// the clip the overlay's scales cover, the overlay and the preset.
struct BuildKey {
    const void* ride = nullptr;
    double clipStart = 0;
    double clipEnd = 0;
    OverlayConfig overlay;
    std::string presetID;

    bool operator==(const BuildKey&) const = default;
};

// Builds a preview composition off the main thread whenever its key changes. A newer
// key cancels the older run; once a composition is on screen a run first waits
// 0.2 s, so a burst of changes gives one build. Only the current run reports: a
// superseded one ends silently, whether it built, failed or was cancelled.
class PreviewBuilder : public QObject {
    Q_OBJECT

  public:
    using Build = std::function<BuiltComposition(std::stop_token)>;

    explicit PreviewBuilder(QObject* parent = nullptr, int waitMilliseconds = 200);

    // Starts a run for `key` unless it equals the last key asked for.
    void request(const BuildKey& key, Build build);
    bool building() const { return building_; }
    const std::optional<QString>& error() const { return error_; }
    bool hasBuilt() const { return hasBuilt_; }
    int runsStarted() const { return runsStarted_; }

  signals:
    // The current run's composition, for the host to install.
    void built(std::shared_ptr<const BuiltComposition> composition);
    void buildingChanged(bool building);
    void errorChanged();

  private:
    void start(uint64_t generation);
    void finish(uint64_t generation, std::shared_ptr<const BuiltComposition> composition,
                std::optional<QString> error);
    void setBuilding(bool building);

    std::optional<BuildKey> key_;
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

} // namespace vexa::app
