#pragma once

#include <QMenu>

class QAction;

namespace vexa::app {

class AppModel;

// The project menu of the header's options button and context menu: copy
// media in, read every ride's engine sound, show the project file, Save As,
// New Project and the Settings window.
void addProjectMenuItems(QMenu& menu, AppModel& model);

// Keeps an action that writes the project (save, save as, copy in) disabled
// while the project opens.
void disableWhileOpening(QAction& action, AppModel& model);

} // namespace vexa::app
