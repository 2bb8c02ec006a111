#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <vector>

class QWidget;

namespace vexa::app::test {

// One run of text as a window paints it: the widget that drew it, the run's
// box in the window (its font's ascent to descent), the ink it was drawn in
// (the pen at the painter's opacity) and the part of the window the painter's
// clip leaves it.
struct DrawnText {
    QPointer<QWidget> widget;
    QString text;
    QRectF box;
    QColor ink;
    QRectF clip;
};

// Every run of text `window` and the widgets in it draw, in painting order.
std::vector<DrawnText> drawnText(QWidget* window);

} // namespace vexa::app::test
