#pragma once

#include "Render/BuiltComposition.h"
#include "Render/FramingSet.h"
#include "Render/MontageComposition.h"
#include "app/Preview/PreviewWorkspace.h"
#include "app/Timeline/TimelineBuildKey.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace vexa::app {

class AppModel;
class ClipTrimmer;
class InspectorColumn;
class PhotoClipEditor;
class PreviewArea;
class PreviewPlayer;
class RideItem;
class TimelineInspector;
class TimelineStrip;

// The Timeline workspace: the montage of the model's clips previewed in one player
// with its sound, the strip of cards, the selected clip's editor, crop and
// widget-moving modes on the preview, the inspector, export and publish. A preview
// is built off the main thread whenever its key changes and swapped in keeping the
// position and the play state; crops, selection and playback never rebuild.
class TimelineView : public QWidget {
    Q_OBJECT

  public:
    using Montage =
        std::function<BuiltComposition(const CompositionFactory::MontageRequest&, std::stop_token)>;

    // `montage` builds the preview (the library's builder unless a test gives its own)
    // a quarter second after the last change.
    explicit TimelineView(AppModel& model, QWidget* parent = nullptr, Montage montage = {},
                          int buildWaitMilliseconds = 250);
    ~TimelineView() override;

    PreviewWorkspace& preview() const { return *preview_; }
    PreviewPlayer& player() const { return preview_->player(); }
    const PreviewBuilder<timeline::TimelineBuildKey>& builder() const { return preview_->builder(); }
    const std::shared_ptr<const BuiltComposition>& built() const { return preview_->built(); }
    double playhead() const { return preview_->playhead(); }
    bool isCropping() const { return preview_->isCropping(); }
    bool isMovingWidgets() const { return preview_->isMovingWidgets(); }
    TimelineStrip* strip() const { return strip_; }
    // Made now if it waited for the view's first showing.
    TimelineInspector* inspector();
    QWidget* editor() const { return editor_; }
    PreviewArea* previewArea() const { return preview_->area(); }
    QAction* cropAction() const { return preview_->cropAction(); }
    QAction* widgetsAction() const { return preview_->widgetsAction(); }
    QToolButton* exportButton() const { return exportButton_; }
    QToolButton* publishButton() const { return publishButton_; }
    QToolButton* inspectorButton() const { return inspectorButton_; }
    QPushButton* goToEditButton() const { return goToEdit_; }

    // The selected clip's place in the timeline and the built lane that shows it.
    struct SelectedLane {
        size_t index = 0;
        LaneGeometry lane;
    };
    std::optional<SelectedLane> selectedLane() const;
    // Pauses and shows a telling frame of the selected clip.
    void showSelectedClip();
    // The card pick: puts the preview at the clip's first frame and selects it (in
    // crop mode the selection then shows its telling frame).
    void pick(const UUID& clipID);
    void setCropping(bool on);
    void setMovingWidgets(bool on);
    void setFraming(int lane, const Framing& framing);
    void togglePlay();
    void showExport();
    void publish();
    // The distinct rides of the timeline's clips, in order.
    QList<RideItem*> timelineRides() const;
    // Nothing waits or runs: every change so far has refreshed and rebuilt what it will.
    bool isSettled() const;
    // The launch options are carried out: a selected clip's seek has landed.
    bool isLaunchSettled() const;

  signals:
    // Once a showing's launch options are carried out.
    void launchSettled();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void addKeys();
    QWidget* makeInspector();
    QWidget* makeToolbar();
    QWidget* makeEmptyState();
    QWidget* makeContent();
    void connectModel();
    void connectItems();
    void connectTimelinePhotos();
    void scheduleRefresh();
    void refresh();
    PreviewWorkspace::Lanes previewLanes();
    void requestBuild();
    void refreshEditor();
    void holdPicturesForFirstFrame();
    void applyLaunchOptions();
    void reportLaunchSettled();

    AppModel& model_;
    Montage montage_;
    KeyedPreview<timeline::TimelineBuildKey>* preview_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* selectClipTimer_ = nullptr;
    std::optional<size_t> selectClipNumber_;
    bool launchApplied_ = false;
    bool launchReported_ = false;
    QList<QMetaObject::Connection> itemConnections_;
    std::map<UUID, QMetaObject::Connection> photoConnections_; // the timeline's photos

    QStackedWidget* stack_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* goToEdit_ = nullptr;
    TimelineStrip* strip_ = nullptr;
    QWidget* editorHost_ = nullptr;
    QWidget* editor_ = nullptr;
    ClipTrimmer* trimmer_ = nullptr;
    PhotoClipEditor* photoEditor_ = nullptr;
    TimelineInspector* inspector_ = nullptr;
    InspectorColumn* inspectorColumn_ = nullptr;
    QToolButton* cropButton_ = nullptr;
    QToolButton* widgetsButton_ = nullptr;
    QToolButton* exportButton_ = nullptr;
    QToolButton* publishButton_ = nullptr;
    QToolButton* inspectorButton_ = nullptr;
};

} // namespace vexa::app
