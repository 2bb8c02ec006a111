#pragma once

#include "Project/Photo.h"
#include "Render/BuiltComposition.h"
#include "app/Edit/EditBuildKey.h"
#include "app/Preview/PreviewWorkspace.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace vexa::app {

class AdjustPanel;
class AppModel;
class BeforeAfterOverlay;
class PhotoItem;
class PhotoTimingControls;
class PreviewPlayer;

// One photo as it will play on the timeline: a one-photo montage at the
// project's output shape, rebuilt 0.2 s after its timing or the output format
// changes, with crop, before/after, Auto and looks, its facts, and Add to
// Timeline. Colour, divider and crop reach the running preview live.
class PhotoEditorView : public QWidget {
    Q_OBJECT

  public:
    PhotoEditorView(AppModel& model, PhotoItem& item, QWidget* parent = nullptr);

    // The Photo tab's rows: "Size", "Camera", "Taken", "Location", "File",
    // each only when the photo has it.
    static std::vector<std::pair<QString, QString>> facts(const Photo& photo, const QString& dateText);

    PhotoItem* item() const { return item_; }
    PreviewWorkspace& preview() const { return *preview_; }
    bool isCropping() const;
    int buildsStarted() const;
    const std::shared_ptr<const BuiltComposition>& built() const;

  public slots:
    void setCropping(bool on);
    void togglePlay();

  private:
    void rebuild();
    void applyAdjust();
    void setFraming(int lane, const Framing& framing);
    void refresh();
    QWidget* makeInspector();
    QWidget* makePhotoTab();

    AppModel& model_;
    QPointer<PhotoItem> item_;
    KeyedPreview<BuildKey>* preview_ = nullptr;
    BeforeAfterOverlay* beforeAfter_ = nullptr;
    PhotoTimingControls* timing_ = nullptr;
    AdjustPanel* adjust_ = nullptr;
    QWidget* inspector_ = nullptr;
    QStackedWidget* tabs_ = nullptr;
    QToolButton* crop_ = nullptr;
    QToolButton* play_ = nullptr;
    QLabel* photoNote_ = nullptr;
    double split_ = 0.5;
};

} // namespace vexa::app
