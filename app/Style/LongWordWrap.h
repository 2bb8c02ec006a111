#pragma once

#include <QString>
#include <QStringView>
#include <QTextOption>

class QPlainTextEdit;
class QTextDocument;

namespace vexa::app {

// A box wraps at word boundaries and breaks a word wider than itself anywhere;
// Qt finds that break by measuring the rest of the word at every line, which
// takes minutes for a stored word of megabytes. A text holding a word longer
// than this wraps anywhere instead, as fast as a spaced text.
inline constexpr qsizetype longestWrappedWord = 200;

// Anywhere for a text with a longer run of characters than longestWrappedWord
// between white space; at word boundaries, breaking long words, otherwise.
QTextOption::WrapMode wrapModeFor(QStringView text);

// A label's rich text breaks lines only between words, so a long word runs past
// its edge: this puts a zero-width space between the characters of a word past
// its first `longestWord`, letting it break there and look the same.
QString withBreaksInLongWords(QStringView text, qsizetype longestWord = 20);

// Qt lays a run of more than 4,096 UTF-16 units out in pieces of that many
// units, and one that ends inside a character beyond the basic plane draws
// each half as U+FFFD. Whether `text` holds such a run (between spaces).
bool hasLongRun(QStringView text);
// Marks each such run of `document` in pieces of at most 2,048 units, each
// ending on a character (grapheme) boundary, with formats that look the same
// but differ, so that Qt's pieces end there and every character is drawn
// whole; any such marks made before are cleared first.
void markLongRuns(QTextDocument& document);

// Fits the box's wrap to `text`: call it before the box shows the text.
void fitWrap(QPlainTextEdit& box, QStringView text);
// Keeps the wrap of an editable box fitted to what is typed or pasted into it.
void keepWrapFitted(QPlainTextEdit& box);

} // namespace vexa::app
