/*
 * Turns paths, sizes, times and dates into text for display. Numbers, times and dates follow the
 * default locale, and points in time are converted to local time first. The combined texts are put
 * together from the date and time functions here, so a change to one of those shows in all of
 * them.
 */
#include "app/Files/FileText.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <iterator>

namespace vexa::app {

QString tildePath(const QString& path) {
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString cleaned = QDir::cleanPath(path);
    // With "/" as home nearly every path would begin with "~", so none is shortened.
    if (home == QStringLiteral("/") || home.isEmpty()) return cleaned;
    if (cleaned == home) return QStringLiteral("~");
    // The slash keeps "/home/media" from matching the home "/home/me". It stays in the result:
    // "/home/me/Videos" gives "~/Videos".
    if (cleaned.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + cleaned.mid(home.size());
    return cleaned;
}

QString byteCountText(int64_t bytes) {
    const QLocale locale;
    if (bytes < 1000)
        return locale.toString(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static constexpr const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000;
    size_t unit = 0;
    // One decimal below 10, whole numbers above, and never "1000 kB".
    const auto shownAs = [](double v) { return v < 9.95 ? std::round(v * 10) / 10 : std::round(v); };
    // The rounded value decides, not the exact one: 999600 bytes are 999.6 kB, which would show as
    // 1000, so they become "1.0 MB".
    while (shownAs(value) >= 1000 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    const double shown = shownAs(value);
    return locale.toString(shown, 'f', shown < 10 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString shortTimeText(const QTime& time) {
    // Some locales' short form (C among them) still carries seconds.
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Takes the separator along with the seconds: "HH:mm:ss" becomes "HH:mm".
    format.remove(QRegularExpression(QStringLiteral("[.:]?s+")));
    return locale.toString(time, format.trimmed());
}

QString dateTimeText(const QDateTime& date, const QDateTime& now) {
    const QDateTime local = date.toLocalTime();
    // Both sides are compared as local days, whatever time zone they came in.
    if (local.date() == now.toLocalTime().date()) return shortTimeText(local.time());
    return dateAndTimeText(date);
}

QString dateAndTimeText(const QDateTime& date) {
    const QDateTime local = date.toLocalTime();
    return dateText(local.date()) + QStringLiteral(", ") + shortTimeText(local.time());
}

QString dateText(const QDate& date) {
    // The locale's short date has a two-digit year; its long form spells the
    // weekday. The month's short name sits between the two.
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The weekday goes with or without its comma: "dddd, MMMM d, yyyy" ends as "MMM d, yyyy".
    format.remove(QStringLiteral("dddd, ")).remove(QStringLiteral("dddd "));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

} // namespace vexa::app
