#pragma once

#include "app/Core/ItemText.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vexa::app {

// Texts about files as a person reads them, in their locale.

// A plain path with the home folder written as "~".
QString tildePath(const QString& path);
// "2.1 GB", "340 kB", "12 bytes": decimal units, as file managers count.
QString byteCountText(int64_t bytes);
// The locale's short time, without seconds in every locale.
QString shortTimeText(const QTime& time);
// The short time alone when `date` lies today (by `now`), else the abbreviated
// date and the short time.
QString dateTimeText(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
// The abbreviated date and the short time.
QString dateAndTimeText(const QDateTime& date);
// The abbreviated date without time ("Mar 3, 2026" in English).
QString dateText(const QDate& date);

} // namespace vexa::app
