#include "app/Files/FileText.h"

#include <QDir>
#include <QLocale>

namespace vexa::app {

QString tildePath(const QString& path) {
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString cleaned = QDir::cleanPath(path);
    if (home == QStringLiteral("/") || home.isEmpty()) return cleaned;
    if (cleaned == home) return QStringLiteral("~");
    if (cleaned.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + cleaned.mid(home.size());
    return cleaned;
}

QString byteCountText(int64_t bytes) {
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString dateTimeText(const QDateTime& date, const QDateTime& now) {
    const QDateTime local = date.toLocalTime();
    if (local.date() == now.toLocalTime().date())
        return QLocale().toString(local.time(), QLocale::ShortFormat);
    return dateAndTimeText(date);
}

QString dateAndTimeText(const QDateTime& date) {
    const QDateTime local = date.toLocalTime();
    return dateText(local.date()) + QStringLiteral(", ") +
           QLocale().toString(local.time(), QLocale::ShortFormat);
}

QString dateText(const QDate& date) {
    // The locale's short date has a two-digit year; its long form spells the
    // weekday. The month's short name sits between the two.
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(QStringLiteral("dddd, ")).remove(QStringLiteral("dddd "));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

QString countText(qsizetype count, const QString& noun) {
    return QLocale().toString(count) + QLatin1Char(' ') + noun +
           (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace vexa::app
