#pragma once

#include "Align/RideAlignment.h"
#include "Align/SyncMark.h"
#include "Core/UUID.h"
#include "Render/CompareMode.h"
#include "Render/FramingSet.h"
#include "app/Core/WorkspaceChoices.h"

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa::app {

// What Compare shows: the two rides, how, and the marks and framings kept for
// each pair of rides the user compared.
struct CompareState {
    using MarksByPair = std::map<std::string, std::vector<SyncMark>>;
    using FramingsByPair = std::map<std::string, std::vector<FramingSet>>;

    std::optional<UUID> compareAID;
    std::optional<UUID> compareBID;
    CompareMode compareMode = CompareMode::race;
    LayoutChoice compareLayout = LayoutChoice::automatic;
    CompareAudio compareAudio = CompareAudio::a;
    QString nameA = QStringLiteral("A");
    QString nameB = QStringLiteral("B");
    RideAlignment::Method compareSync = RideAlignment::Method::gps;
    MarksByPair syncMarksByPair;
    bool compareMarking = true;
    FramingsByPair framingsByPair;

    // A new project's: no pair, the names A and B, no marks or framings. How
    // the pair is compared, laid out, heard and synced is the user's choice
    // and stays.
    CompareState forNewProject() const;

    // The key of the pair shown now, in the maps above.
    std::string pairKey() const;
    // The pair's marks; none when it has none.
    std::vector<SyncMark> marks() const;
    // Ride A's framings, then ride B's; two empty sets when the pair has none.
    std::vector<FramingSet> framings() const;
};

} // namespace vexa::app
