#pragma once

#include "Render/BuiltComposition.h"
#include "Render/ExportPreset.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "app/Preview/CropOverlay.h"
#include "app/Preview/PreviewBuilder.h"
#include "app/Preview/PreviewPlayhead.h"
#include "app/Preview/WorkspaceKeys.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QAction;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace vexa::app {

class AppModel;
class BeforeAfterOverlay;
class CropBar;
class PreviewArea;
class PreviewPlayer;
class RideItem;
class WidgetLayoutBar;
class WidgetLayoutOverlay;

// The live preview every workspace shows: the player and its picture, the builds
// behind it, the one playhead every control moves (the workspace's keys, the
// picture's own scrubber, ±10 s and full screen), the crop and widget modes with
// their keys, and the export sheet. A rebuilt composition resumes at the playhead,
// playing or paused. A workspace supplies its key and composition (through
// `KeyedPreview`), its lanes and its toolbar.
class PreviewWorkspace : public QObject {
    Q_OBJECT

  public:
    // What the workspace tells the preview.
    struct Lanes {
        // The lanes crop mode frames in the built composition; none hides the crop tools.
        std::function<std::vector<CropLane>()> crop;
        // Keeps a lane's framing and shows it live.
        std::function<void(int lane, const Framing&)> setFraming;
        // Where a first composition opens; the start when not given.
        std::function<double()> firstTime = {};
        // What crop mode shows on entering (the player pauses first).
        std::function<void()> enterCrop = {};
        // Whether widget mode exists in this workspace.
        bool movesWidgets = false;
        // The spinner and the error over the picture, when the workspace knows more
        // than its builds (an alignment before the build); the builds' own otherwise.
        std::function<bool()> busy = {};
        std::function<std::optional<QString>()> error = {};
    };
    // The keys the preview adds to its workspace.
    struct Keys {
        bool playPause = true;               // off where the workspace's transport has its own
        std::vector<EditingMode> modes = {}; // the workspace's own modes, after crop and widgets
    };
    using Make = std::function<BuiltComposition(const ExportPreset&, std::stop_token)>;

    ~PreviewWorkspace() override;

    PreviewPlayer& player() const { return *player_; }
    PreviewArea* area() const { return area_; }
    CropBar* cropBar() const { return cropBar_; }
    WidgetLayoutBar* widgetBar() const { return widgetBar_; }
    const PreviewRuns& runs() const { return *runs_; }
    const std::shared_ptr<const BuiltComposition>& built() const { return built_; }
    double playhead() const { return playhead_.value(); }
    // A composition is on screen at the playhead, no seek on its way.
    bool isSettled() const { return built_ && !playhead_.isSeeking(); }
    bool isCropping() const { return cropping_; }
    bool isMovingWidgets() const { return movingWidgets_; }
    QAction* cropAction() const { return cropAction_; }
    QAction* widgetsAction() const { return widgetsAction_; }
    QAction* playAction() const { return playAction_; }

    // The picture and the mode bars, in the workspace's column.
    void addTo(QVBoxLayout& column);
    // The before/after divider over the picture, for a workspace whose colour is
    // adjusted; a moved divider shows the adjustments again through `moved`.
    void addBeforeAfter(std::function<void()> moved);
    // Shows colour adjustments live on the picture, split by the divider while
    // before/after is on and no crop is.
    void showAdjust(const ImageAdjustments& adjust);
    // The workspace's toolbar buttons of the modes: checked while their mode is on.
    void bindModeButtons(QToolButton* crop, QToolButton* widgets = nullptr);
    void addKeys(QWidget& workspace, Keys keys);

    // Moves the picture, the playhead to the start of the frame shown at `seconds`:
    // every control goes through here, so rebuilds resume there.
    void seek(double seconds);
    void pause();
    // Plays from the playhead, from the start once it stands at the end.
    void togglePlay();
    void setCropping(bool on);
    void setMovingWidgets(bool on);
    // Shows the modes again after the lanes or the overlay changed.
    void refreshModes();
    // The spinner and the error, after the workspace's own state changed.
    void refreshStatus();

    // Overlays that show motion need every ride's sensor data first: starts the
    // loads and says whether one still runs (a load that ends derives the ride
    // again, which changes the key and asks again).
    bool awaitSensors(bool needsMotion, const QList<RideItem*>& rides);
    // Nothing to show: the builds stop and the player empties.
    void clear();
    // The export sheet, building with `make` at whatever preset it exports.
    void showExport(const QString& source, const QString& title, double length, const QString& baseName,
                    Make make);

  signals:
    // The playhead moved (played, sought or resumed) or playing started or stopped.
    void playheadChanged(double seconds);
    // A composition is on screen.
    void installed();
    // A seek or a rebuilt composition has landed: the picture shows the playhead.
    void settled();
    // Crop or widget mode went on or off.
    void modesChanged();

  protected:
    PreviewWorkspace(AppModel& model, PreviewRuns* runs, Lanes lanes, QWidget* host);
    virtual void forgetKey() = 0;

  private:
    void install(std::shared_ptr<const BuiltComposition> composition);
    // Where a composition ending at `end` opens: the held playhead once there is one.
    double openingTime(double end) const;
    void landed();
    void follow(double seconds);

    AppModel& model_;
    QWidget* host_;
    PreviewRuns* runs_;
    Lanes lanes_;
    PreviewPlayer* player_ = nullptr;
    std::shared_ptr<const BuiltComposition> built_;
    PreviewPlayhead playhead_;
    bool cropping_ = false;
    bool movingWidgets_ = false;
    bool sensorWait_ = false;
    bool soughtBeforeBuild_ = false;

    PreviewArea* area_ = nullptr;
    CropOverlay* cropOverlay_ = nullptr;
    CropBar* cropBar_ = nullptr;
    WidgetLayoutOverlay* widgetOverlay_ = nullptr;
    WidgetLayoutBar* widgetBar_ = nullptr;
    BeforeAfterOverlay* beforeAfter_ = nullptr;
    double split_ = 0.5;
    QPointer<QToolButton> cropButton_;
    QPointer<QToolButton> widgetsButton_;
    QAction* cropAction_ = nullptr;
    QAction* widgetsAction_ = nullptr;
    QAction* playAction_ = nullptr;
};

// The preview of a workspace whose builds are keyed by `Key`: a small value of
// everything whose change rebuilds, compared with ==.
template <class Key> class KeyedPreview final : public PreviewWorkspace {
  public:
    KeyedPreview(AppModel& model, Lanes lanes, QWidget* host, int waitMilliseconds = 200)
        : KeyedPreview(model, std::move(lanes), host, new PreviewBuilder<Key>(nullptr, waitMilliseconds)) {}

    const PreviewBuilder<Key>& builder() const { return *builder_; }
    // Builds for `key` unless it is the key on screen or on its way; true when it does.
    bool request(const Key& key, PreviewRuns::Build build) {
        return builder_->request(key, std::move(build));
    }

  protected:
    void forgetKey() override { builder_->clear(); }

  private:
    KeyedPreview(AppModel& model, Lanes lanes, QWidget* host, PreviewBuilder<Key>* builder)
        : PreviewWorkspace(model, builder, std::move(lanes), host), builder_(builder) {}

    PreviewBuilder<Key>* builder_;
};

} // namespace vexa::app
