#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

namespace vexa::app {

// What an import did not add: a line for each file that failed, and the files
// left out because the project's list for them was full.
struct ImportLeftOut {
    QStringList failures;
    std::size_t rides = 0;
    std::size_t photos = 0;
    std::size_t activities = 0;

    void add(const ImportLeftOut& other);
    // Counts a received movie or picture the project had no room for.
    void addRefusedMedia(const QString& file);
    bool anyListFull() const { return rides + photos + activities > 0; }
    // The import's message: a line for each full list, then the failures; none
    // when everything was added.
    std::optional<QString> message() const;
};

} // namespace vexa::app
