/*
 * Gives numbers, dates and lists one fixed text form for report lines, and writes a finished line
 * to standard output with its control characters replaced by spaces.
 */
#include "app/Window/ReportLine.h"

#include "platform/format/FixedNumber.h"
#include "platform/format/ShortestNumber.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace vexa::app {

QString reportSafe(QString text) {
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        // Covers the ASCII controls, DEL, the C1 range with its next-line character, and the
        // Unicode line and paragraph separators. Each is replaced one for one, so the length stays
        // the same.
        if (code < 0x20 || (code >= 0x7f && code < 0xa0) || code == 0x2028 || code == 0x2029)
            c = QLatin1Char(' ');
    }
    return text;
}

void printReport(const QString& line) {
    // The line break is added after the cleaning, which would otherwise turn it into a space.
    const QByteArray bytes = reportSafe(line).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString oneDecimal(double value) {
    return QString::fromStdString(format::fixed(value, 1));
}

QString shortestForm(double value) {
    QString text = QString::fromStdString(format::shortest(value));
    const bool finite = std::isfinite(value);
    // 3 comes as "3" and becomes "3.0"; a text with an exponent, an infinity and a NaN stay as
    // they are.
    if (finite && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString dateForm(Date date) {
    // Rounds down, not toward zero, so the time of day is not negative before 1970: half a second
    // before the epoch gives 1969-12-31 23:59:59.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date);
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day ymd(day);
    const std::chrono::hh_mm_ss<std::chrono::seconds> time(seconds - day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02lld:%02lld:%02lld +0000", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), static_cast<long long>(time.hours().count()),
                  static_cast<long long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
    return QString::fromLatin1(buffer);
}

QString listForm(const QStringList& names) {
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString& name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace vexa::app
