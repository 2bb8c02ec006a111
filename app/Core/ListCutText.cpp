#include "app/Core/ListCutText.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace vexa::app {

namespace {

QString overText(const ListCut& cut) {
    return QStringLiteral("more than %1 entries in “%2”")
        .arg(QLocale().toString(qulonglong(cut.most)), QString::fromStdString(cut.path));
}

} // namespace

QString listOverText(const ListCut& cut) {
    return QStringLiteral("held ") + overText(cut);
}

QString listCutText(const ListCut& cut) {
    return listOverText(cut) +
           QStringLiteral("; the first %1 are shown").arg(QLocale().toString(qulonglong(cut.most)));
}

QString listsCutText(const std::vector<ListCut>& cuts) {
    if (cuts.size() == 1) return listCutText(cuts.front());
    QStringList lists;
    for (const ListCut& cut : cuts)
        lists << overText(cut);
    const QString last = lists.takeLast();
    const bool oneMost = std::all_of(cuts.begin(), cuts.end(),
                                     [&](const ListCut& cut) { return cut.most == cuts.front().most; });
    return QStringLiteral("held ") + lists.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last +
           (oneMost ? QStringLiteral("; the first %1 of each are shown")
                          .arg(QLocale().toString(qulonglong(cuts.front().most)))
                    : QStringLiteral("; the first of each, as many as it may hold, are shown"));
}

} // namespace vexa::app
