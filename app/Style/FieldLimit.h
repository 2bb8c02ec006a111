#pragma once

#include "app/Style/EntryCut.h"

#include <QString>
#include <cstddef>
#include <functional>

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

// Keeps what the rider types or pastes into a list field to what its list
// keeps: an entry stops at its longest and a paste past the most entries is
// cut between entries. `told` hears of every insertion the rider makes, what
// it cut (nothing, at times); a text the program shows is shown whole.
void limitEntries(QPlainTextEdit& field, EntryLimit limit, std::function<void(const EntryCut&)> told);

// Keeps a name that becomes a file's name to what the file's name keeps of
// it (longestFileStem UTF-8 bytes).
void limitToFileStem(QLineEdit& field);

} // namespace vexa::app
