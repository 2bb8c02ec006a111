#include "app/Core/ListLimit.h"

#include <QLocale>

namespace vexa::app {

QString listLimitText(const QString& holder, std::size_t most, const QString& entries, std::size_t left,
                      const QString& verb) {
    const QLocale locale;
    return QStringLiteral("%1 holds at most %2 %3; %4 %5 %6.")
        .arg(holder, locale.toString(qulonglong(most)), entries, locale.toString(qulonglong(left)),
             left == 1 ? QStringLiteral("wasn't") : QStringLiteral("weren't"), verb);
}

} // namespace vexa::app
