#pragma once

#include <QList>
#include <QString>

class QHBoxLayout;
class QToolButton;
class QWidget;

namespace vexa::app {

// A flat button of a workspace's toolbar: a symbol beside its text, the help as
// its tooltip, never taking the keyboard focus from the workspace.
QToolButton* toolbarButton(QWidget* parent, const QString& text, const QString& symbol, const QString& help);

// Shows `buttons` as their symbols alone while `toolbar` is narrower than its row
// needs with their texts (a narrow window beside a wide inspector), each text
// then in its button's tooltip; the texts come back once the row has the room.
void dropTextsWhenNarrow(QWidget* toolbar, QList<QToolButton*> buttons);

// A workspace's toolbar row on `toolbar`: the bold title at the left, then room;
// the workspace adds its buttons after it.
QHBoxLayout* workspaceToolbar(QWidget* toolbar, const QString& title);
// "Publish", which asks for posts of what the workspace shows.
QToolButton* publishToolbarButton(QWidget* parent);
// "Settings", checked while `inspector` shows, showing and hiding it.
QToolButton* settingsToolbarButton(QWidget* parent, QWidget* inspector);

} // namespace vexa::app
