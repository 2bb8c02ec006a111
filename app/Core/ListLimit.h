#pragma once

#include <QString>
#include <cstddef>
#include <vector>

namespace vexa::app {

// The entries a list holding `count` may still take under its `most`.
inline std::size_t roomLeft(std::size_t count, std::size_t most) {
    return count < most ? most - count : 0;
}

// What an adding step left out of a full list, counts in the rider's locale:
// "A project holds at most 200 rides; 3 files weren't imported." from ("A
// project", 200, "rides", 3, "imported", "file"), or "A post holds at most
// 1,000 hashtags; 1 wasn't added." without a noun for what was left.
QString listLimitText(const QString& holder, std::size_t most, const QString& entries, std::size_t left,
                      const QString& verb, const QString& leftNoun = {});

// Cuts `list` to its first `most` entries; how many were cut.
template <typename T> std::size_t keepAtMost(std::vector<T>& list, std::size_t most) {
    if (list.size() <= most) return 0;
    const std::size_t left = list.size() - most;
    list.erase(list.begin() + std::ptrdiff_t(most), list.end());
    return left;
}

} // namespace vexa::app
