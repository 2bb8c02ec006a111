#pragma once

#include <QWidget>
#include <functional>

namespace vexa::app {

// The before/after divider laid over a preview picture: a line with a round
// handle and the "Before" and "After" tags either side of the handle. A press or drag anywhere moves
// the divider there. It draws no picture: the renderer splits the frame at
// the position this edits.
class BeforeAfterOverlay : public QWidget {
    Q_OBJECT

  public:
    // `split` reads the divider's place (0 at the left edge, 1 at the right);
    // `setSplit` stores a new one.
    BeforeAfterOverlay(std::function<double()> split, std::function<void(double)> setSplit,
                       QWidget* parent = nullptr);

    // The place of a pointer at `x` in a preview `width` wide: 0...1.
    static double splitAt(double x, double width);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void moveTo(double x);

    std::function<double()> split_;
    std::function<void(double)> setSplit_;
};

} // namespace vexa::app
