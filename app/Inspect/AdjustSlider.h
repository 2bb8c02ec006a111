#pragma once

#include "Render/ImageAdjustments.h"

#include <QWidget>

class QLabel;
class QSlider;

namespace vexa::app {

// One adjustment: its title (a double click sets 0), its value text, and a
// slider over the key's range that only stores values on the key's step.
class AdjustSlider : public QWidget {
    Q_OBJECT

  public:
    explicit AdjustSlider(ImageAdjustments::Key key, QWidget* parent = nullptr);

    ImageAdjustments::Key key() const { return key_; }
    // Shows `value` without announcing it.
    void setValue(double value);
    double value() const { return value_; }
    QSlider* slider() const { return slider_; }
    QLabel* title() const { return title_; }

  signals:
    // A value the user chose, already on the key's step.
    void edited(double value);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showValue();

    ImageAdjustments::Key key_;
    double value_ = 0;
    QLabel* title_;
    QLabel* valueText_;
    QSlider* slider_;
};

} // namespace vexa::app
