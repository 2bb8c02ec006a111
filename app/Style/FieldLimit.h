#pragma once

#include <cstddef>

class QLineEdit;
class QPlainTextEdit;

namespace vexa::app {

// Keeps what the rider types or pastes into a field to at most `longest`
// characters (code points, as the readers of stored text count them), so
// whatever the field takes is read back whole: what goes past the limit is
// dropped from the end of what was just put in.
void limitCharacters(QLineEdit& field, std::size_t longest);
// The same for a text box; a text the program shows in it is shown whole.
void limitCharacters(QPlainTextEdit& field, std::size_t longest);
// Keeps a name that becomes a file's name to what the file's name keeps of
// it (longestFileStem UTF-8 bytes).
void limitToFileStem(QLineEdit& field);

} // namespace vexa::app
