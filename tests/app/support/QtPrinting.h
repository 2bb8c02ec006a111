/*
 * Gives GoogleTest quoted strings and braced lists to print, found by argument-dependent lookup
 * because they share the global namespace with Qt's types.
 */
#pragma once

// Readable Qt strings in GoogleTest's failure messages.
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *out << (i ? ", " : "");
        PrintTo(list[i], out);
    }
    *out << '}';
}
