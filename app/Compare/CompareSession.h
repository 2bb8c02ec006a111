#pragma once

#include "Align/RideAlignment.h"
#include "Render/BuiltComposition.h"
#include "Render/CompareComposition.h"
#include "app/Compare/CompareKeys.h"
#include "app/Core/AppModel.h"
#include "app/Core/Task.h"
#include "app/Edit/PreviewBuilder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QTimer;

namespace vexa::app {

class PreviewPlayer;

namespace compare {

// The working core of the Compare workspace: keeps ride B lined up with ride A
// and the preview composition of both current. The alignment runs 0.15 s after
// the last change of its inputs and the build 0.2 s after the last change of
// its own; a newer key supersedes the older run, whose outcome (error included)
// is dropped. A new composition keeps the player's time and rate.
class CompareSession : public QObject {
    Q_OBJECT

  public:
    // The alignment job of the model as it stands (AppModel::compareAlignment
    // unless a test gives its own) and the comparison builder.
    using Align = std::function<AppModel::AlignmentJob()>;
    using Compose =
        std::function<BuiltComposition(const CompositionFactory::CompareRequest&, std::stop_token)>;

    CompareSession(AppModel& model, PreviewPlayer& player, QObject* parent = nullptr, Align align = {},
                   Compose compose = {});
    ~CompareSession() override;

    const std::optional<RideAlignment>& alignment() const { return alignment_; }
    const std::optional<QString>& alignError() const { return alignError_; }
    bool isAligning() const { return aligning_; }
    const std::shared_ptr<const BuiltComposition>& built() const { return built_; }
    const std::optional<QString>& buildError() const { return builder_->error(); }
    // The preview's spinner: while aligning, or while an alignment waits for its first composition.
    bool previewBuilding() const;
    // Shown first over the preview: the alignment's failure, else the build's.
    std::optional<QString> previewError() const;
    const PreviewBuilder<BuildKey>& builder() const { return *builder_; }

    // On screen: follows the model; off screen: the running alignment stops and
    // the player pauses. Coming back on screen runs the alignment and the GPS check again.
    void setActive(bool active);
    bool isActive() const { return active_; }

  signals:
    // The alignment, its error, the aligning flag, the composition or the build's error changed.
    void changed();

  private:
    void connectModel();
    void connectItems();
    void scheduleRefresh();
    void refresh();
    void checkGPS();
    void realign();
    void startAlignment();
    void finishAlignment(TaskOutcome<RideAlignment> outcome);
    void setAligning(bool aligning);
    void requestBuild();
    void install(std::shared_ptr<const BuiltComposition> composition);
    void clearPreview();

    AppModel& model_;
    PreviewPlayer& player_;
    Align align_;
    Compose compose_;
    PreviewBuilder<BuildKey>* builder_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* alignWait_ = nullptr;
    QList<QMetaObject::Connection> itemConnections_;

    bool active_ = false;
    std::optional<AlignKey> alignKey_;
    std::optional<std::pair<std::optional<UUID>, std::optional<UUID>>> checkedPair_;
    Task alignTask_;
    uint64_t alignRun_ = 0;
    uint64_t revision_ = 0;
    std::optional<RideAlignment> alignment_;
    std::optional<QString> alignError_;
    bool aligning_ = false;
    std::shared_ptr<const BuiltComposition> built_;
};

} // namespace compare
} // namespace vexa::app
