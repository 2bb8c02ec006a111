#pragma once

class QApplication;

namespace vexa::app {

// What the editor sets up on its application before the first window: names,
// the dark look, the icon theme and the bundled icons, the reader's locale.
// The benchmarks of its screens start the same way.
void prepareApplication(QApplication& application);

// The program: one model, the main window and the Settings window on it, the
// File menu; returns the exit status of the event loop.
int runVexaEditor(int argc, char* argv[]);

} // namespace vexa::app
