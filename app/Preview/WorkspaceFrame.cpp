/*
 * Splits a workspace into a main pane and an inspector column and returns pointers to the parts.
 * The two public overloads differ only in how the InspectorColumn gets its content.
 */
#include "app/Preview/WorkspaceFrame.h"

#include "app/Preview/InspectorColumn.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

namespace vexa::app {

namespace {

WorkspaceFrame frameBeside(QWidget& workspace, InspectorColumn* inspector) {
    // The workspace must not have a layout yet, because a QWidget takes only one.
    auto* row = new QHBoxLayout(&workspace);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    WorkspaceFrame frame;
    frame.main = new QWidget(&workspace);
    frame.column = new QVBoxLayout(frame.main);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(0);
    frame.inspector = inspector;
    // Stretch 1 against the inspector's 0 gives spare width to the main pane.
    row->addWidget(frame.main, 1);
    row->addWidget(frame.inspector);
    return frame;
}

} // namespace

WorkspaceFrame frameWorkspace(QWidget& workspace, QWidget* inspector) {
    return frameBeside(workspace, new InspectorColumn(inspector, &workspace));
}

WorkspaceFrame frameWorkspace(QWidget& workspace, std::function<QWidget*()> makeInspector) {
    return frameBeside(workspace, new InspectorColumn(std::move(makeInspector), &workspace));
}

} // namespace vexa::app
