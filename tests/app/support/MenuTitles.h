#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace vexa::test {

// A menu's entries as a person reads them, a separator as "—".
inline QStringList menuTitles(const QMenu& menu) {
    QStringList list;
    for (QAction* action : menu.actions())
        list << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return list;
}

} // namespace vexa::test
