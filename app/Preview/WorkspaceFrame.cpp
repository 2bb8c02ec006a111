#include "app/Preview/WorkspaceFrame.h"

#include "app/Preview/InspectorColumn.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vexa::app {

WorkspaceFrame frameWorkspace(QWidget& workspace, QWidget* inspector) {
    auto* row = new QHBoxLayout(&workspace);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    WorkspaceFrame frame;
    frame.main = new QWidget(&workspace);
    frame.column = new QVBoxLayout(frame.main);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(0);
    frame.inspector = new InspectorColumn(inspector, &workspace);
    row->addWidget(frame.main, 1);
    row->addWidget(frame.inspector);
    return frame;
}

} // namespace vexa::app
