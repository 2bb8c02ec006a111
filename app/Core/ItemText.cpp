/*
 * Builds locale-aware text for items: dates, counts, shortened lists and menu labels. Numbers go
 * through `QLocale`, so they get the user's digit grouping.
 */
#include "app/Core/ItemText.h"

#include "platform/format/DateTimeFormat.h"

#include <QLocale>

namespace vexa::app {

QString itemDateText(const Date& date) {
    return QString::fromStdString(format::formatDateTime(date, format::DateStyle::medium,
                                                         format::TimeStyle::shortTime,
                                                         format::currentLocale(), format::currentTimeZone()));
}

QString importFailureMessage(const QStringList& failures) {
    // A lone failure is shown as it stands, without the heading and its plural.
    if (failures.size() == 1) return failures.front();
    return QStringLiteral("Couldn't import %1 files:\n").arg(QLocale().toString(failures.size())) +
           joinedFirst(failures, QStringLiteral("\n"));
}

QString joinedFirst(const QStringList& names, const QString& separator, qsizetype most) {
    // With `most` 3 and separator ", ", five names give "a, b, c, and 2 more", while three are
    // joined whole. `most` must not be negative, since `first` needs a valid length.
    if (names.size() <= most) return names.join(separator);
    return names.first(most).join(separator) + separator +
           QStringLiteral("and %1 more").arg(QLocale().toString(names.size() - most));
}

QString itemDateTimeText(const Date& date) {
    return QString::fromStdString(format::formatDateTime(date, format::DateStyle::medium,
                                                         format::TimeStyle::standard, format::currentLocale(),
                                                         format::currentTimeZone()));
}

QString menuText(QString text) {
    // Qt menus take a single "&" as the shortcut marker; doubled, it shows as a plain "&".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString countText(qsizetype count, const QString& noun) {
    // Only a count of 1 stays singular, so 0 gives "0 rides"; `noun` must form its plural with
    // "s".
    return QLocale().toString(count) + QLatin1Char(' ') + noun +
           (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace vexa::app
