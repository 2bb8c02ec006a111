#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace vexa::app {

// A flat button of a workspace's toolbar: a symbol beside its text, the help as
// its tooltip, never taking the keyboard focus from the workspace.
QToolButton* toolbarButton(QWidget* parent, const QString& text, const QString& symbol, const QString& help);

} // namespace vexa::app
