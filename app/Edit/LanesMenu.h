#pragma once

#include "app/Core/WorkspaceChoices.h"

#include <functional>

class QMenu;

namespace vexa::app {

class AppModel;
class RideItem;

// Edit's lanes menu, filled afresh each time it opens: the data lanes by group with
// Show All and Hide All, then the inspector tabs that show all of a ride's data.
void fillLanesMenu(QMenu& menu, AppModel& model, RideItem* item,
                   std::function<void(EditorInspectorTab)> openTab);

} // namespace vexa::app
