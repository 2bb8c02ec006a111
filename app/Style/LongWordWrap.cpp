#include "app/Style/LongWordWrap.h"

#include "app/Style/WholeTextEdit.h"

#include <QPlainTextEdit>
#include <QTextBoundaryFinder>

namespace vexa::app {

QTextOption::WrapMode wrapModeFor(QStringView text) {
    qsizetype run = 0;
    for (QChar character : text) {
        run = character.isSpace() ? 0 : run + 1;
        if (run > longestWrappedWord) return QTextOption::WrapAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

QString withBreaksInLongWords(QStringView text, qsizetype longestWord) {
    constexpr QChar zeroWidthSpace(0x200B);
    QString broken;
    broken.reserve(text.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype wordStart = 0;
    for (qsizetype start = 0, end = graphemes.toNextBoundary(); end > 0;
         start = end, end = graphemes.toNextBoundary()) {
        if (text[start].isSpace())
            wordStart = end;
        else if (start - wordStart >= longestWord)
            broken += zeroWidthSpace;
        broken += text.mid(start, end - start);
    }
    return broken;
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
