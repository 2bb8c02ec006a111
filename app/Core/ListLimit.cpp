#include "app/Core/ListLimit.h"

#include <QLocale>

namespace vexa::app {

QString listLimitText(const QString& holder, std::size_t most, const QString& entries, std::size_t left,
                      const QString& leftNoun, const QString& leftVerb) {
    const QLocale locale;
    const bool one = left == 1;
    return QStringLiteral("A ") + holder + QStringLiteral(" holds at most ") +
           locale.toString(qulonglong(most)) + QLatin1Char(' ') + entries + QStringLiteral("; ") +
           locale.toString(qulonglong(left)) + QLatin1Char(' ') + leftNoun +
           (one ? QStringLiteral(" wasn't ") : QStringLiteral("s weren't ")) + leftVerb + QLatin1Char('.');
}

} // namespace vexa::app
