#pragma once

#include <QScrollBar>

namespace vexa::app {

// A scroll bar that, at rest, copies a picture of itself kept from an earlier
// drawing of the same look: the inspectors made anew (a post's editor and
// panel on every switch) show bars of the same size, range and place, and the
// style fills the full-height groove with a gradient row by row each time.
// Pressed or under the pointer it is drawn by the style as usual.
class KeptScrollBar : public QScrollBar {
    Q_OBJECT

  public:
    explicit KeptScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vexa::app
