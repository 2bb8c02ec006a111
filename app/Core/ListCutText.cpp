#include "app/Core/ListCutText.h"

namespace vexa::app {

QString listCutText(const ListCut& cut) {
    return QStringLiteral("held more than %1 entries in “%2”; the first %1 are shown")
        .arg(QString::number(cut.most), QString::fromStdString(cut.path));
}

} // namespace vexa::app
