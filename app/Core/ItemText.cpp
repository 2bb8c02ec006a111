#include "app/Core/ItemText.h"

#include "platform/format/DateTimeFormat.h"

namespace vexa::app {

QString itemDateText(const Date& date) {
    return QString::fromStdString(format::formatDateTime(date, format::DateStyle::medium,
                                                         format::TimeStyle::shortTime,
                                                         format::currentLocale(), format::currentTimeZone()));
}

QString importFailureMessage(const QStringList& failures) {
    if (failures.size() == 1) return failures.front();
    return QStringLiteral("Couldn't import %1 files:\n").arg(failures.size()) +
           failures.join(QLatin1Char('\n'));
}

QString itemDateTimeText(const Date& date) {
    return QString::fromStdString(format::formatDateTime(date, format::DateStyle::medium,
                                                         format::TimeStyle::standard, format::currentLocale(),
                                                         format::currentTimeZone()));
}

QString menuText(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace vexa::app
