#pragma once

#include "library/Core/Date.h"

#include <QString>
#include <QStringList>

namespace vexa::app {

// Report lines of the launch options: the only text the editor writes on
// standard output, one line each, flushed at once. Control characters (a CR or
// LF in a ride name read from a file) become spaces so no name can forge a line.
void printReport(const QString& line);
QString reportSafe(QString text);

// Value forms of the report lines, the same in every locale.
// "%.1f": 12.3, -0.5, 0.0.
QString oneDecimal(double value);
// The shortest text that reads back as the value, whole numbers with ".0".
QString shortestForm(double value);
// "2026-03-01 09:15:00 +0000" in UTC.
QString dateForm(Date date);
// ["a", "b"]; [] when empty.
QString listForm(const QStringList& names);

} // namespace vexa::app
