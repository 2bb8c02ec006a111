#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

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

// How a list field's text splits into entries, and the most its list keeps.
struct EntryLimit {
    std::size_t most = 0;
    // The characters between two separators that an entry keeps.
    std::size_t longestEntry = 0;
    bool (*separates)(QChar) = nullptr;
    // The entries of a text as its list keeps them, duplicates and empty ones left out.
    std::function<std::size_t(const QString&)> count;
};
// What a list field keeps of `inserted`, put in between `before` and `after`:
// the UTF-16 ranges of `inserted` it drops, last first, and what they held.
struct EntryCut {
    struct Range {
        qsizetype from = 0;
        qsizetype to = 0;
    };
    std::vector<Range> dropped;
    std::size_t entries = 0;    // whole entries left out past the most
    std::size_t characters = 0; // characters left out of entries too long
};
EntryCut entryCut(const QString& before, const QString& inserted, const QString& after,
                  const EntryLimit& limit);
// Keeps what the rider types or pastes into a list field to what its list
// keeps: an entry stops at its longest and a paste past the most entries is
// cut between entries. `told` hears of every insertion the rider makes, what
// it cut (nothing, at times); a text the program shows is shown whole.
void limitEntries(QPlainTextEdit& field, EntryLimit limit, std::function<void(const EntryCut&)> told);

// Keeps a name that becomes a file's name to what the file's name keeps of
// it (longestFileStem UTF-8 bytes).
void limitToFileStem(QLineEdit& field);

} // namespace vexa::app
