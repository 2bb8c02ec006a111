#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QSlider;

namespace vexa::app {

// The "Show for" and "Slow zoom" row of a photo: bound by the photo editor to
// the photo and by the timeline to a photo clip.
class PhotoTimingControls : public QWidget {
    Q_OBJECT

  public:
    struct Binding {
        std::function<double()> duration;
        std::function<void(double)> setDuration;
        std::function<bool()> slowZoom;
        std::function<void(bool)> setSlowZoom;
    };

    explicit PhotoTimingControls(Binding binding, QWidget* parent = nullptr);

    // What the slider stores for a delivered value: the nearest half second
    // (halves away from zero) within 1...30 s; 1 s for a value that is not a number.
    static double showFor(double seconds);

    QSlider* slider() const { return slider_; }
    QDoubleSpinBox* stepper() const { return stepper_; }

  public slots:
    // Shows the bound values again.
    void refresh();

  private:
    Binding binding_;
    QSlider* slider_;
    QDoubleSpinBox* stepper_;
    QCheckBox* slowZoom_;
};

} // namespace vexa::app
