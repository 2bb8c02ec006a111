#pragma once

#include "Render/BuiltComposition.h"
#include "Render/FramingSet.h"
#include "Render/MontageComposition.h"
#include "app/Edit/PreviewBuilder.h"
#include "app/Edit/PreviewPlayhead.h"
#include "app/Timeline/TimelineKeys.h"

#include <QList>
#include <QWidget>
#include <functional>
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
class CropBar;
class CropOverlay;
class PhotoClipEditor;
class PreviewArea;
class PreviewPlayer;
class RideItem;
class TimelineInspector;
class TimelineStrip;
class WidgetLayoutBar;
class WidgetLayoutOverlay;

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

    // `montage` builds the preview (the library's builder unless a test gives its own).
    explicit TimelineView(AppModel& model, QWidget* parent = nullptr, Montage montage = {});
    ~TimelineView() override;

    PreviewPlayer& player() const { return *player_; }
    const PreviewBuilder<timeline::BuildKey>& builder() const { return *builder_; }
    const std::shared_ptr<const BuiltComposition>& built() const { return built_; }
    double playhead() const { return playhead_.value(); }
    bool isCropping() const { return cropping_; }
    bool isMovingWidgets() const { return movingWidgets_; }
    TimelineStrip* strip() const { return strip_; }
    TimelineInspector* inspector() const { return inspector_; }
    QWidget* editor() const { return editor_; }
    PreviewArea* previewArea() const { return area_; }
    QAction* cropAction() const { return cropAction_; }
    QAction* widgetsAction() const { return widgetsAction_; }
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
    // The card pick: selects the clip and puts the preview at its first frame.
    void pick(const UUID& clipID);
    void setCropping(bool on);
    void setMovingWidgets(bool on);
    void setFraming(int lane, const Framing& framing);
    void togglePlay();
    void showExport();
    void publish();
    // The distinct rides of the timeline's clips, in order.
    QList<RideItem*> timelineRides() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void addKeys();
    QWidget* makeToolbar();
    QWidget* makeEmptyState();
    QWidget* makeContent();
    void connectModel();
    void connectItems();
    void scheduleRefresh();
    void refresh();
    void requestBuild();
    void install(std::shared_ptr<const BuiltComposition> composition);
    void clearPreview();
    void refreshModes();
    void refreshEditor();
    void applyLaunchOptions();
    void seekTo(double seconds);
    void showPlayhead();

    AppModel& model_;
    Montage montage_;
    PreviewPlayer* player_ = nullptr;
    PreviewBuilder<timeline::BuildKey>* builder_ = nullptr;
    std::shared_ptr<const BuiltComposition> built_;
    PreviewPlayhead playhead_;
    bool cropping_ = false;
    bool movingWidgets_ = false;
    QTimer* refreshTimer_ = nullptr;
    QTimer* selectClipTimer_ = nullptr;
    std::optional<size_t> selectClipNumber_;
    QList<QMetaObject::Connection> itemConnections_;

    QStackedWidget* stack_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* goToEdit_ = nullptr;
    PreviewArea* area_ = nullptr;
    CropOverlay* cropOverlay_ = nullptr;
    WidgetLayoutOverlay* widgetOverlay_ = nullptr;
    CropBar* cropBar_ = nullptr;
    WidgetLayoutBar* widgetBar_ = nullptr;
    TimelineStrip* strip_ = nullptr;
    QWidget* editorHost_ = nullptr;
    QWidget* editor_ = nullptr;
    ClipTrimmer* trimmer_ = nullptr;
    PhotoClipEditor* photoEditor_ = nullptr;
    TimelineInspector* inspector_ = nullptr;
    QAction* cropAction_ = nullptr;
    QAction* widgetsAction_ = nullptr;
    QAction* playAction_ = nullptr;
    QToolButton* cropButton_ = nullptr;
    QToolButton* widgetsButton_ = nullptr;
    QToolButton* exportButton_ = nullptr;
    QToolButton* publishButton_ = nullptr;
    QToolButton* inspectorButton_ = nullptr;
};

} // namespace vexa::app
