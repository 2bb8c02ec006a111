#pragma once

#include <functional>

class QVBoxLayout;
class QWidget;

namespace vexa::app {

class InspectorColumn;

// The frame every workspace stands in: its main column, which the workspace fills
// from the top down (toolbar, picture, strips), beside its inspector column.
struct WorkspaceFrame {
    QWidget* main = nullptr;
    QVBoxLayout* column = nullptr;
    InspectorColumn* inspector = nullptr;
};

// Lays `workspace` out as that frame, with `inspector` as the inspector column's content.
WorkspaceFrame frameWorkspace(QWidget& workspace, QWidget* inspector);
// The same with the inspector made once the column shows, or when its content is asked for.
WorkspaceFrame frameWorkspace(QWidget& workspace, std::function<QWidget*()> makeInspector);

} // namespace vexa::app
