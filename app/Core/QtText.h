#pragma once

#include <QLocale>
#include <QString>
#include <string_view>

namespace vexa::app {

// UTF-8 text of the library as a QString.
inline QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The locale of the numbers a person reads: the system's, except that under
// the C or POSIX locale digits are not grouped ("1200", not "1,200").
inline QLocale userLocale(const QLocale& system) {
    return system.language() == QLocale::C ? QLocale::c() : system;
}

} // namespace vexa::app
