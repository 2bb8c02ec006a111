#include "app/Core/ItemText.h"

#include "platform/format/DateTimeFormat.h"

namespace vexa::app {

QString itemDateText(const Date& date) {
    return QString::fromStdString(format::formatDateTime(date, format::DateStyle::medium,
                                                         format::TimeStyle::shortTime,
                                                         format::currentLocale(), format::currentTimeZone()));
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
