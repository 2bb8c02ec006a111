#pragma once

#include <QColor>
#include <QWidget>

namespace vexa::app {

// A filled circle in a rider's overlay colour, marking which rider a control is about.
class RiderDot : public QWidget {
    Q_OBJECT

  public:
    RiderDot(int diameter, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_;
};

} // namespace vexa::app
