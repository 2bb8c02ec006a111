#include "app/Style/LongWordWrap.h"

#include "app/Style/WholeTextEdit.h"

#include <QPlainTextEdit>

namespace vexa::app {

QTextOption::WrapMode wrapModeFor(QStringView text) {
    qsizetype run = 0;
    for (QChar character : text) {
        run = character.isSpace() ? 0 : run + 1;
        if (run > longestWrappedWord) return QTextOption::WrapAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void fitWrap(QPlainTextEdit& box, QStringView text) {
    const QTextOption::WrapMode mode = wrapModeFor(text);
    if (box.wordWrapMode() != mode) box.setWordWrapMode(mode);
}

void keepWrapFitted(QPlainTextEdit& box) {
    QObject::connect(&box, &QPlainTextEdit::textChanged, &box,
                     [&box] { fitWrap(box, documentText(*box.document())); });
}

} // namespace vexa::app
