#pragma once

#include "Core/Date.h"

#include <QString>
#include <QStringList>

namespace vexa::app {

// A date as the user reads it: the locale's abbreviated date and short time.
QString itemDateText(const Date& date);
// What an import could not read, a line a file ("GX010001.MP4: …"), under a
// heading when there are several.
QString importFailureMessage(const QStringList& failures);
// The first `most` of `names` joined by `separator`, then how many more: an
// alert naming ten thousand files would run off the screen.
QString joinedFirst(const QStringList& names, const QString& separator, qsizetype most = 20);
// The same with the locale's standard time, seconds included.
QString itemDateTimeText(const Date& date);
// "1 file", "3 files", the count grouped in the locale.
QString countText(qsizetype count, const QString& noun);
// Text for a menu entry that shows every "&" instead of taking it as a mnemonic.
QString menuText(QString text);

} // namespace vexa::app
