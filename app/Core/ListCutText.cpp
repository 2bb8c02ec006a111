/*
 * Words which lists of a file were too long, and how much of them is shown. The named lists come
 * first, then the counts of those without a name, joined into one sentence part. The second text
 * builds on the first and adds an ending that gives a number only when one limit fits all.
 */
#include "app/Core/ListCutText.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace vexa::app {

namespace {

QString count(std::size_t number) {
    return QLocale().toString(qulonglong(number));
}

} // namespace

QString listOverText(const ListCuts& cuts) {
    QStringList lists;
    for (const ListCut& cut : cuts.named)
        lists << (cut.members ? QStringLiteral("more than %1 members of “%2”")
                              : QStringLiteral("more than %1 entries in “%2”"))
                     .arg(count(cut.most), QString::fromStdString(cut.path));
    // Lists and objects no reader names (a parser read them past) may be all there is to tell.
    const QString other = cuts.named.empty() ? QString() : QStringLiteral(" other");
    // After a named list this reads “1 other list”, and alone “1 list”.
    if (cuts.others == 1) lists << QStringLiteral("too many entries in 1%1 list").arg(other);
    if (cuts.others > 1)
        lists << QStringLiteral("too many entries in %1%2 lists").arg(count(cuts.others), other);
    if (cuts.otherObjects == 1) lists << QStringLiteral("too many members of 1%1 object").arg(other);
    if (cuts.otherObjects > 1)
        lists << QStringLiteral("too many members of %1%2 objects").arg(count(cuts.otherObjects), other);
    // Needs at least one named list or a count above zero in `cuts`, as there must be a last part
    // to take.
    const QString last = lists.takeLast();
    return QStringLiteral("held ") +
           (lists.isEmpty() ? last : lists.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
}

QString listCutText(const ListCuts& cuts) {
    const std::size_t most = cuts.named.empty() ? 0 : cuts.named.front().most;
    // Limits of 200 and 200 give “the first 200 of each”; 200 and 100, or an unnamed list, give
    // the general ending.
    const bool oneMost = cuts.others == 0 && cuts.otherObjects == 0 && !cuts.named.empty() &&
                         std::all_of(cuts.named.begin(), cuts.named.end(),
                                     [&](const ListCut& cut) { return cut.most == most; });
    if (!oneMost)
        return listOverText(cuts) + QStringLiteral("; the first of each, as many as it may hold, are shown");
    return listOverText(cuts) + (cuts.named.size() == 1 ? QStringLiteral("; the first %1 are shown")
                                                        : QStringLiteral("; the first %1 of each are shown"))
                                    .arg(count(most));
}

} // namespace vexa::app
