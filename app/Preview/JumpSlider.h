#pragma once

#include <QSlider>

namespace vexa::app {

// A slider whose track takes the handle straight to the clicked place, where the
// drag goes on, instead of moving it a page at a time: scrubbers and zoom sliders.
class JumpSlider : public QSlider {
    Q_OBJECT

  public:
    explicit JumpSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace vexa::app
