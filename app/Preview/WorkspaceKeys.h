#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace vexa::app {

// A named key of a workspace: live wherever focus is inside `workspace`, so the
// sidebar and other panes keep their own keys.
QAction* addWorkspaceKey(QWidget& workspace, const QString& name, const QList<QKeySequence>& keys,
                         std::function<void()> run);
QAction* addWorkspaceKey(QWidget& workspace, const QString& name, const QKeySequence& key,
                         std::function<void()> run);

// An editing mode Return commits and Esc leaves. A mode whose changes apply as
// they are made has no `leave` of its own: Esc commits it too.
struct EditingMode {
    std::function<bool()> active;
    std::function<void()> commit;
    std::function<void()> leave = {};
};

// The workspace's one Return (and Enter), which commits every active mode, and its
// Esc, which leaves the first active mode of `modes`. Both stand aside while no
// mode is active, so the focused control keeps the key.
void addModeKeys(QWidget& workspace, std::vector<EditingMode> modes);

// The focused control inside `panel` (an inspector) keeps the navigation keys it
// uses (arrows, Space, Return…) over its workspace's keys.
void keepNavigationKeys(QWidget& panel);

} // namespace vexa::app
