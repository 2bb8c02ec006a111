#pragma once

#include "app/Preview/CropOverlay.h"

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;

namespace vexa::app {

// The bar under the preview in crop mode: a hint, per lane a zoom slider between
// − and + and Reset, and Done (Return). Reports every change; never leaves crop
// mode by itself.
class CropBar : public QWidget {
    Q_OBJECT

  public:
    CropBar(FramingChange onChange, std::function<void()> onDone, QWidget* parent = nullptr);

    void setLanes(const std::vector<CropLane>& lanes);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    FramingChange onChange_;
    // The lanes' controls: beside the hint for one lane when the hint still shows
    // whole, else on their own row below, so the hint keeps its room.
    QHBoxLayout* lanesRow() const;
    void placeLanes();
    // The width that shows the hint and every control on one row.
    int oneRowWidth() const;

    QLabel* hint_ = nullptr;
    QHBoxLayout* besideRow_ = nullptr;
    QHBoxLayout* belowRow_ = nullptr;
    std::vector<CropLane> lanes_;
};

} // namespace vexa::app
