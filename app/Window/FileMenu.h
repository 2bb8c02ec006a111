#pragma once

class QMenu;
class QMenuBar;

namespace vexa::app {

class AppSettings;

// The File menu: every command posts its notification and returns; the main
// window carries it out. Returns the menu so the window can add its own items.
QMenu* addFileMenu(QMenuBar& menuBar, AppSettings& settings);

} // namespace vexa::app
