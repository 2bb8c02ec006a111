/*
 * Builds the sentence told when a full list turned entries away, with the verb form and the noun's
 * plural following the count.
 */
#include "app/Core/ListLimit.h"

#include <QLocale>

namespace vexa::app {

QString listLimitText(const QString& holder, std::size_t most, const QString& entries, std::size_t left,
                      const QString& verb, const QString& leftNoun) {
    const QLocale locale;
    QString leftOut = locale.toString(qulonglong(left));
    if (!leftNoun.isEmpty())
        leftOut += QLatin1Char(' ') + leftNoun + (left == 1 ? QString() : QStringLiteral("s"));
    // One arg() call fills in all six values, so a “%1” inside a name is not replaced in turn.
    return QStringLiteral("%1 holds at most %2 %3; %4 %5 %6.")
        .arg(holder, locale.toString(qulonglong(most)), entries, leftOut,
             left == 1 ? QStringLiteral("wasn't") : QStringLiteral("weren't"), verb);
}

} // namespace vexa::app
