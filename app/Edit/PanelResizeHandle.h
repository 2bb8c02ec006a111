#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace vexa::app {

// The band between the preview and the bottom panel: dragging reports the vertical
// distance since the drag began (down is positive), a double-click asks for the
// automatic height.
class PanelResizeHandle : public QWidget {
    Q_OBJECT

  public:
    PanelResizeHandle(std::function<void(double)> onChanged, std::function<void()> onEnded,
                      std::function<void()> onReset, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    std::function<void(double)> onChanged_;
    std::function<void()> onEnded_;
    std::function<void()> onReset_;
    std::optional<double> pressY_;
    bool dragging_ = false;
};

} // namespace vexa::app
