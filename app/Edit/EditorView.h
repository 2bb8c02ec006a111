/*
 * Binds one ride item and the shared app model to the widgets of an editing workspace. The model
 * is held by reference and the item through a guarded pointer, so the two have different lifetime
 * rules. The accessors hand out the preview, viewport and strip by dereferencing plain pointers
 * that start as null, so they hold only once a constructor has filled them. The bottom panel's
 * height comes from a PanelHeight value, fed by the resize handle, which reports distances rather
 * than heights.
 */
#pragma once

#include "Core/ClosedRange.h"
#include "Render/BuiltComposition.h"
#include "app/Edit/EditBuildKey.h"
#include "app/Edit/PanelHeight.h"
#include "app/Preview/PreviewWorkspace.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QToolButton;
class QVBoxLayout;

namespace vexa::app {

class AppModel;
class BeforeAfterOverlay;
class ClipBar;
class EditorInspector;
class InspectorColumn;
class PanelResizeHandle;
class PreviewPlayer;
class RideItem;
class TransportBar;
class TrimStrip;
class TrimViewport;

// The Edit workspace of one ride: a live preview built like the export over the
// whole ride, transport, In and Out, the trim strip with filmstrip and lanes, crop and
// widget-moving modes, the inspector, export and publish. One per ride item: another
// ride gets a new workspace.
class EditorView : public QWidget {
    Q_OBJECT

  public:
    // The model's selected ride.
    EditorView(AppModel& model, QWidget* parent = nullptr);
    EditorView(AppModel& model, RideItem& item, QWidget* parent = nullptr);
    ~EditorView() override;

    // Null once the ride item has been destroyed, so check it before each use.
    RideItem* item() const { return item_; }
    PreviewWorkspace& preview() const { return *preview_; }
    PreviewPlayer& player() const;
    const PreviewBuilder<BuildKey>& builder() const;
    // Returns a reference to the pointer, not a share in the composition; copy it to keep the
    // composition alive.
    const std::shared_ptr<const BuiltComposition>& built() const;
    TrimViewport& viewport() const { return *viewport_; }
    TrimStrip& trimStrip() const { return *strip_; }
    double playhead() const;
    bool isCropping() const;
    bool isMovingWidgets() const;
    double panelHeight() const;
    BuildKey buildKey() const;
    std::vector<DataLaneKind> laneKinds() const;

    void setCropping(bool on);
    void setMovingWidgets(bool on);
    void seek(double seconds);
    void step(int frames);
    void nudge(double seconds);
    void togglePlay();
    void setIn();
    void setOut();
    void playClip();
    void setFraming(int lane, const Framing& framing);
    void showExport();
    void publish();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void addKeys();
    bool hasRide() const;
    void buildToolbar(QVBoxLayout* column);
    void buildBottomPanel(QVBoxLayout* column);
    void connectModel();
    void readLaunchOptions();
    PreviewWorkspace::Lanes previewLanes();
    void requestBuild();
    void applyAdjust();
    void loadSensorsIfNeeded();
    void refreshPlayhead();
    void refreshStrip();
    void refreshModes();
    void refreshPanelHeight();
    void refreshLanesMenu();
    // With no lanes and a header of 90, PanelHeight gives 90 + 26 + 78 = 194 as both its automatic
    // and its minimum height.
    PanelHeight panelMetrics() const;
    void handleDrag(bool dragging);

    // Held by reference, so the model has to outlive this view.
    AppModel& model_;
    QPointer<RideItem> item_;
    KeyedPreview<BuildKey>* preview_ = nullptr;
    TrimViewport* viewport_ = nullptr;

    double split_ = 0.5;
    bool handleDragging_ = false;
    std::optional<ClosedRange> stableClip_;
    // The handle reports the whole distance since the press, not steps, so it must be added to one
    // fixed starting height; adding it to the current height would count earlier movement again.
    std::optional<double> dragStartHeight_;
    double headerHeight_ = 90;
    bool shown_ = false;

    QWidget* main_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QToolButton* cropButton_ = nullptr;
    QToolButton* widgetsButton_ = nullptr;
    QToolButton* beforeAfterButton_ = nullptr;
    QToolButton* lanesButton_ = nullptr;
    QToolButton* inspectorButton_ = nullptr;
    BeforeAfterOverlay* beforeAfter_ = nullptr;
    PanelResizeHandle* handle_ = nullptr;
    QWidget* bottomPanel_ = nullptr;
    TransportBar* transport_ = nullptr;
    ClipBar* clipBar_ = nullptr;
    TrimStrip* strip_ = nullptr;
    EditorInspector* inspector_ = nullptr;
    InspectorColumn* inspectorColumn_ = nullptr;
};

} // namespace vexa::app
