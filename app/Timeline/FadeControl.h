#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QSlider;

namespace vexa::app {

// One fade of the montage: a switch that turns it on at its standard length or off
// (0), and while on a slider from 0.2 to 4.0 s in steps of 0.1 s.
class FadeControl : public QWidget {
    Q_OBJECT

  public:
    struct Binding {
        std::function<double()> get;
        std::function<void(double)> set;
    };

    FadeControl(const QString& title, Binding seconds, double standard, QWidget* parent = nullptr);

    QCheckBox* toggle() const { return toggle_; }
    QSlider* slider() const { return slider_; }
    QLabel* lengthLabel() const { return lengthLabel_; }
    QWidget* lengthRow() const { return lengthRow_; }

  public slots:
    void refresh();

  private:
    Binding seconds_;
    double standard_;
    QCheckBox* toggle_ = nullptr;
    QWidget* lengthRow_ = nullptr;
    QLabel* lengthLabel_ = nullptr;
    QSlider* slider_ = nullptr;
};

} // namespace vexa::app
