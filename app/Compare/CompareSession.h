#pragma once

#include "Align/RideAlignment.h"
#include "Render/BuiltComposition.h"
#include "Render/CompareComposition.h"
#include "app/Compare/CompareBuildKey.h"
#include "app/Core/AppModel.h"
#include "app/Core/Task.h"
#include "app/Preview/PreviewWorkspace.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QTimer;

namespace vexa::app {
namespace compare {

// The working core of the Compare workspace: keeps ride B lined up with ride A
// and the preview composition of both current. The alignment runs 0.15 s after
// the last change of its inputs and the build after the last change of its own
// (the preview's wait); a newer key supersedes the older run, whose outcome (error
// included) is dropped. A new composition resumes at the preview's playhead.
class CompareSession : public QObject {
    Q_OBJECT

  public:
    // The alignment job of the model as it stands (AppModel::compareAlignment
    // unless a test gives its own) and the comparison builder.
    using Align = std::function<AppModel::AlignmentJob()>;
    using Compose =
        std::function<BuiltComposition(const CompositionFactory::CompareRequest&, std::stop_token)>;

    using Preview = KeyedPreview<CompareBuildKey>;

    CompareSession(AppModel& model, Preview& preview, QObject* parent = nullptr, Align align = {},
                   Compose compose = {}, int alignWaitMilliseconds = 150);
    ~CompareSession() override;

    const std::optional<RideAlignment>& alignment() const { return alignment_; }
    const std::optional<QString>& alignError() const { return alignError_; }
    bool isAligning() const { return aligning_; }
    const std::shared_ptr<const BuiltComposition>& built() const { return preview_.built(); }
    const std::optional<QString>& buildError() const { return preview_.builder().error(); }
    // The preview's spinner: while aligning, or while an alignment waits for its first composition.
    bool previewBuilding() const;
    // Shown first over the preview: the alignment's failure, else the build's.
    std::optional<QString> previewError() const;
    const PreviewBuilder<CompareBuildKey>& builder() const { return preview_.builder(); }

    // On screen: follows the model; off screen: the running alignment stops and
    // the player pauses. Coming back on screen runs the alignment and the GPS check again.
    void setActive(bool active);
    bool isActive() const { return active_; }
    // Whether the preview is on screen (the marking panel may take its place). A hidden
    // preview is not rebuilt, so no build shares the cores with the marking players while
    // they start or play; it is built for what changed meanwhile when it shows again.
    void setPreviewShown(bool shown);
    // Nothing waits or runs: every change so far has realigned and rebuilt what it will.
    bool isSettled() const;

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
    void clearPreview();

    AppModel& model_;
    Preview& preview_;
    Align align_;
    Compose compose_;
    int alignWaitMilliseconds_;
    QTimer* refreshTimer_ = nullptr;
    QTimer* alignWait_ = nullptr;
    QList<QMetaObject::Connection> itemConnections_;

    bool active_ = false;
    bool previewShown_ = true;
    std::optional<AlignKey> alignKey_;
    std::optional<CompareBuildKey> shownKey_; // of the composition in the player
    std::optional<std::pair<std::optional<UUID>, std::optional<UUID>>> checkedPair_;
    Task alignTask_;
    uint64_t alignRun_ = 0;
    uint64_t revision_ = 0;
    std::optional<RideAlignment> alignment_;
    std::optional<QString> alignError_;
    bool aligning_ = false;
};

} // namespace compare
} // namespace vexa::app
