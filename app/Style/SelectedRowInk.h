#pragma once

#include <QColor>
#include <optional>

class QWidget;

namespace vexa::app::SelectedRowInk {

// Gives a row's texts and badges ink that reads on `selection`, the
// colour the row is filled with while selected, and tells its badges they sit on
// it; none gives the row back the look it inherits.
void apply(QWidget& row, std::optional<QColor> selection);

// What a text or badge is drawn on: a selected row's fill, a backdrop that
// gives its ground in its palette, else the window.
QColor groundOf(const QWidget& widget);

} // namespace vexa::app::SelectedRowInk
