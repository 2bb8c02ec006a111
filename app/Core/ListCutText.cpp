#include "app/Core/ListCutText.h"

#include <QLocale>

namespace vexa::app {

QString listOverText(const ListCut& cut) {
    return QStringLiteral("held more than %1 entries in “%2”")
        .arg(QLocale().toString(qulonglong(cut.most)), QString::fromStdString(cut.path));
}

QString listCutText(const ListCut& cut) {
    return listOverText(cut) +
           QStringLiteral("; the first %1 are shown").arg(QLocale().toString(qulonglong(cut.most)));
}

} // namespace vexa::app
