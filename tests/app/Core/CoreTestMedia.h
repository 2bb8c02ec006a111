#pragma once

#include "app/Core/AppModel.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>

namespace vexa::app::test {

// A small project's media written into one folder: two camera recordings
// (one of two chapters) with GPS, two photos, a song with a beat and a real
// bike computer's FIT file.
struct ProjectMedia {
    explicit ProjectMedia(const std::filesystem::path& folder);
    std::filesystem::path folder;
    QStringList firstRide;  // GX010001.MP4, GX020001.MP4
    QStringList secondRide; // GX010002.MP4
    QString photoA;
    QString photoB;
    QString song;
    QString activity;
    QStringList all() const;
};

// Runs a command that reports through a Done callback and waits for it.
bool runToEnd(const std::function<void(AppModel::Done)>& command, int timeoutMs = 60000);

// Opens a document and waits for the open to end.
bool openToEnd(AppModel& model, const ProjectDocument& document, std::optional<QString> url = std::nullopt);

} // namespace vexa::app::test
