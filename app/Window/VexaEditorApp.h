#pragma once

namespace vexa::app {

// The program: one model, the main window and the Settings window on it, the
// File menu; returns the exit status of the event loop.
int runVexaEditor(int argc, char* argv[]);

} // namespace vexa::app
