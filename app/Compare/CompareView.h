#pragma once

#include "Render/FramingSet.h"
#include "app/Compare/CompareSession.h"
#include "app/Preview/CropOverlay.h"

#include <QList>
#include <QWidget>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace vexa::app {

class AppModel;
class CompareInspector;
class InspectorColumn;
class MarkingPanel;
class PreviewArea;
class PreviewPlayer;
class RidePickers;
class SpeedChartView;
class StatusLine;
class SyncBar;

// How long Compare's alignment and build wait after the last change of their inputs.
struct CompareWaits {
    int align = 150;
    int build = 200;
};

// The Compare workspace: two rides of one trail in one live preview with the
// overlay and sound, ride B lined up with ride A by GPS or by marks set in the
// marking panel; each half cropped live, exported at the preset's full size or
// handed to Publish. The comparison's settings live in the model.
class CompareView : public QWidget {
    Q_OBJECT

  public:
    explicit CompareView(AppModel& model, QWidget* parent = nullptr,
                         compare::CompareSession::Align align = {},
                         compare::CompareSession::Compose compose = {}, CompareWaits waits = {});
    ~CompareView() override;

    PreviewWorkspace& preview() const { return *preview_; }
    PreviewPlayer& player() const { return preview_->player(); }
    compare::CompareSession& session() const { return *session_; }
    bool isCropping() const { return preview_->isCropping(); }
    bool showsMarking() const;
    // The lanes crop mode edits: ride A's and ride B's, once a comparison with both is built.
    std::vector<CropLane> cropLanes() const;

    void setCropping(bool on);
    // Keeps the lane's crop for this pair at the lane's shape and shows it live, without a rebuild.
    void setFraming(int lane, const Framing& framing);
    void showExport();
    void publish();

    RidePickers* pickers() const { return pickers_; }
    SyncBar* syncBar() const { return syncBar_; }
    StatusLine* statusLine() const { return status_; }
    // Made on first use: its two players start threads that a comparison never marked does not need.
    MarkingPanel* markingPanel();
    PreviewArea* previewArea() const { return preview_->area(); }
    // Made now if it waited for the view's first showing.
    CompareInspector* inspector();
    QToolButton* cropButton() const { return cropButton_; }
    QToolButton* exportButton() const { return exportButton_; }
    QToolButton* publishButton() const { return publishButton_; }
    QToolButton* inspectorButton() const { return inspectorButton_; }
    QAction* cropAction() const { return preview_->cropAction(); }
    // Ride A's section chart and its caption, shown while there is a ride A.
    QWidget* sectionChart() const { return section_; }
    SpeedChartView* chart() const { return chart_; }
    QLabel* sectionCaption() const { return sectionCaption_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* makeToolbar();
    QWidget* makeContent();
    QWidget* makeSectionChart(QWidget* parent);
    void connectRideA();
    void refreshSectionChart();
    void refresh();
    void applyLaunchOptions();
    void waitForFirstBuild(int passesLeft);

    AppModel& model_;
    compare::CompareSession::Preview* preview_ = nullptr;
    compare::CompareSession* session_ = nullptr;
    uint64_t launchRun_ = 0;

    QStackedWidget* stack_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* content_ = nullptr;
    RidePickers* pickers_ = nullptr;
    SyncBar* syncBar_ = nullptr;
    QStackedWidget* middle_ = nullptr;
    MarkingPanel* marking_ = nullptr;
    QWidget* previewPage_ = nullptr;
    StatusLine* status_ = nullptr;
    QWidget* section_ = nullptr;
    QLabel* sectionCaption_ = nullptr;
    SpeedChartView* chart_ = nullptr;
    QList<QMetaObject::Connection> rideAConnections_;
    CompareInspector* inspector_ = nullptr;
    InspectorColumn* inspectorColumn_ = nullptr;
    QAction* playAction_ = nullptr;
    QToolButton* cropButton_ = nullptr;
    QToolButton* exportButton_ = nullptr;
    QToolButton* publishButton_ = nullptr;
    QToolButton* inspectorButton_ = nullptr;
};

} // namespace vexa::app
