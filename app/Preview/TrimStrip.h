#pragma once

#include "Core/ClosedRange.h"
#include "Core/UUID.h"
#include "Lanes/DataLane.h"
#include "Lanes/SharedLanes.h"
#include "Project/Ride.h"
#include "app/Preview/TrimGeometry.h"
#include "app/Preview/WorkspaceKeys.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vexa::app {

class DataLanesView;
class FilmstripCache;
class TrimViewport;

// The strip's yellow: clip frame, grips, add button, length label and yellow buttons.
QColor trimYellow();
// A button drawn black on the strip's yellow.
void applyYellowButtonStyle(QPushButton* button);

// What the host offers for the clip: adding it to the timeline, going there, playing it.
struct TrimClipActions {
    std::optional<int64_t> onTimeline;
    std::function<void()> showOnTimeline;
    std::function<void()> add;
    std::function<void()> addAfterSelected;
    std::optional<int64_t> selectedNumber;
    std::function<void()> play;
};

// Sets In and Out of a clip on its ride: the viewport's stretch of the ride as a
// filmstrip with the speed trace, the outside of the clip darkened, the clip framed
// in yellow with a grip at each end, timeline clips made from the ride, the playhead,
// a ruler and the data lanes; drags move In, Out or the playhead, the ruler pans, Ctrl
// and the wheel (or a pinch) zoom, and Trim mode keeps or undoes a trim.
class TrimStrip : public QWidget {
    Q_OBJECT

  public:
    struct SpeedPoint {
        double time = 0;
        double speed = 0;
        int64_t segment = 0;
    };
    struct Use {
        UUID id;
        int64_t number = 0;
        ClosedRange range;
    };
    struct Inputs {
        std::shared_ptr<const Ride> ride;
        std::vector<SpeedPoint> speed = {};
        QPointer<FilmstripCache> filmstrip = {};
        ClosedRange range = {};
        std::optional<double> playhead = {};
        std::vector<DataLaneKind> laneKinds = {};
        SharedLanes lanes = {};
        bool lanesLoading = false;
        QColor laneAccent{255, 149, 0};
        std::optional<double> fillHeight = {};
        std::vector<Use> used = {};
        std::optional<TrimClipActions> clipActions = {};
    };
    struct Callbacks {
        std::function<void(ClosedRange)> setRange;
        std::function<void(double)> onScrub;
        std::function<void(bool)> onHandleDrag;
        std::function<void(const UUID&)> onUsedTap;
    };

    // `viewport` none: the strip keeps its own. `startZoomed` zooms to the clip when first shown.
    TrimStrip(TrimViewport* viewport, bool startZoomed, Callbacks callbacks, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    // The playhead alone, for the player's time reports.
    void setPlayhead(std::optional<double> playhead);
    const Inputs& inputs() const { return inputs_; }

    TrimViewport& viewport() const;
    // The shown window: frozen while a grip is dragged.
    ClosedRange window() const;
    double duration() const;
    bool isTrimming() const { return original_.has_value(); }
    std::optional<TrimGeometry::DragMode> dragMode() const { return dragMode_; }
    // Width of the filmstrip itself, without the grips' room.
    double filmstripWidth() const;
    double stripHeight() const;

    void begin();
    void keep();
    void cancel();
    // Trim mode, for the workspace's Return and Esc.
    EditingMode trimMode();
    void toggleZoom();
    // Zooms so the clip fills the middle of the strip (another clip was chosen).
    void fitClip();
    // A pinch (or Ctrl and the wheel) with magnification `m` that began at fraction `a` of the column.
    void pinch(double a, double m);
    void pinchEnded() { pinchStart_.reset(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

  private:
    class Filmstrip;
    class Ruler;
    friend class Filmstrip;
    friend class Ruler;

    void setRange(ClosedRange range);
    void dragChanged(double startX, double x);
    void dragEnded();
    void panChanged(double dx);
    void refresh();
    void updateButtons();

    Callbacks callbacks_;
    Inputs inputs_;
    QPointer<TrimViewport> viewport_;
    TrimViewport* ownViewport_ = nullptr;
    bool startZoomed_ = false;
    bool shownOnce_ = false;

    std::optional<double> hoverX_;
    std::optional<double> panStart_;
    struct PinchStart {
        double span = 0;
        double anchor = 0;
    };
    std::optional<PinchStart> pinchStart_;
    double pinchScale_ = 1;
    std::optional<ClosedRange> original_;
    std::optional<TrimGeometry::DragMode> dragMode_;
    std::optional<ClosedRange> dragWindow_;

    Filmstrip* filmstrip_ = nullptr;
    Ruler* ruler_ = nullptr;
    DataLanesView* lanesView_ = nullptr;
    QScrollArea* lanesBox_ = nullptr;
    QVBoxLayout* lanesLayout_ = nullptr;
    QPushButton* trimButton_ = nullptr;
    QPushButton* zoomButton_ = nullptr;
    QPushButton* keepButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace vexa::app
