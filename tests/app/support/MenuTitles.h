#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace vexa::test {

// An entry's text as a person reads it: "&&" shows "&", a lone "&" marks
// the next letter as the mnemonic and shows nothing.
inline QString shownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

// A menu's entries as a person reads them, a separator as "—".
inline QStringList menuTitles(const QMenu& menu) {
    QStringList list;
    for (QAction* action : menu.actions())
        list << (action->isSeparator() ? QStringLiteral("—") : shownText(action->text()));
    return list;
}

} // namespace vexa::test
