#pragma once

class QApplication;

namespace vexa::app {

// Sliders, spin boxes and combo boxes inside a scrolled panel take the wheel only
// once focused: a panel scrolled under the pointer never changes the value that
// passes beneath it. The wheel scrolls the panel instead. Installing twice is
// installing once.
void installFocusedWheel(QApplication& application);

} // namespace vexa::app
