#pragma once

#include <QString>
#include <functional>

class QHBoxLayout;
class QWidget;

namespace vexa::app {

// Lays out `bar` as a bar under the preview in an editing mode: the mode's icon
// and hint (a label named "modeHint" whose size hint is its whole text) on the
// left, Done on the right (the workspace's Return does the same). Returns the row
// between them for the mode's own controls; controls too wide for it go on a row
// of their own below (the bar's layout, a QVBoxLayout).
QHBoxLayout* setUpModeBar(QWidget* bar, const QString& iconName, const QString& hint,
                          std::function<void()> onDone);

} // namespace vexa::app
