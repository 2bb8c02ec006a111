#pragma once

#include <QString>
#include <cstddef>
#include <vector>

namespace vexa::app {

// What an adding step left out of a full list, in the editor's words:
// "A post holds at most 1,000 hashtags; 1 wasn't added." (`holder` "A post",
// `entries` "hashtags", `left` 1, `verb` "added").
QString listLimitText(const QString& holder, std::size_t most, const QString& entries, std::size_t left,
                      const QString& verb);

// Cuts `list` to its first `most` entries; how many were cut.
template <typename T> std::size_t keepAtMost(std::vector<T>& list, std::size_t most) {
    if (list.size() <= most) return 0;
    const std::size_t left = list.size() - most;
    list.erase(list.begin() + std::ptrdiff_t(most), list.end());
    return left;
}

} // namespace vexa::app
