#pragma once

#include "Lanes/DataLaneKind.h"
#include "app/Core/FreshPart.h"
#include "app/Core/WorkspaceChoices.h"

#include <set>

namespace vexa::app {

// What the window shows: the workspace, the editor's inspector tab and the
// data lanes under the video.
struct WorkspaceState {
    WorkspaceMode mode = WorkspaceMode::edit;
    EditorInspectorTab editorInspectorTab = EditorInspectorTab::widgets;
    std::set<DataLaneKind> visibleLanes;

    // A new project opens in Edit; the tab and the lanes stay.
    WorkspaceState forNewProject() const {
        return freshKeeping(*this, &WorkspaceState::editorInspectorTab, &WorkspaceState::visibleLanes);
    }
};

} // namespace vexa::app
