#pragma once

#include "app/Preview/CropOverlay.h"

#include <QWidget>
#include <functional>

class QHBoxLayout;

namespace vexa::app {

// The bar under the preview in crop mode: a hint, per lane a zoom slider and Reset,
// and Done (Return). Reports every change; never leaves crop mode by itself.
class CropBar : public QWidget {
    Q_OBJECT

  public:
    CropBar(FramingChange onChange, std::function<void()> onDone, QWidget* parent = nullptr);

    void setLanes(const std::vector<CropLane>& lanes);

  private:
    FramingChange onChange_;
    QHBoxLayout* lanesRow_ = nullptr;
    std::vector<CropLane> lanes_;
};

} // namespace vexa::app
