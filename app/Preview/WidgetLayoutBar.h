#pragma once

#include "app/Preview/WidgetLayoutOverlay.h"

#include <QWidget>

class QPushButton;

namespace vexa::app {

// The bar under the preview in widget-moving mode: a hint, Reset Positions and Done (Return).
class WidgetLayoutBar : public QWidget {
    Q_OBJECT

  public:
    WidgetLayoutBar(OverlayChange onChange, std::function<void()> onDone, QWidget* parent = nullptr);

    void setConfig(OverlayConfig config);

  private:
    OverlayChange onChange_;
    OverlayConfig config_;
    QPushButton* reset_ = nullptr;
};

} // namespace vexa::app
