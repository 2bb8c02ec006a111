#pragma once

class QApplication;

namespace vexa::app {

// Fusion with a dark palette: Qt 6.4 has no colour-scheme switch, so the
// editor's dark look is set by hand, the same on every desktop.
void applyDarkAppearance(QApplication& application);

} // namespace vexa::app
