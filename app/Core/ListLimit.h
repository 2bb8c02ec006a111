#pragma once

#include <QString>
#include <cstddef>

namespace vexa::app {

// The entries a list holding `count` may still take under its `most`.
inline std::size_t roomLeft(std::size_t count, std::size_t most) {
    return count < most ? most - count : 0;
}

// What the rider is told where an addition stopped at a list's most, counts in
// their locale: "A project holds at most 200 rides; 3 files weren't imported."
// from ("project", 200, "rides", 3, "file", "imported").
QString listLimitText(const QString& holder, std::size_t most, const QString& entries, std::size_t left,
                      const QString& leftNoun, const QString& leftVerb);

} // namespace vexa::app
