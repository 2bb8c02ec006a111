#pragma once

#include "Core/CountCap.h"
#include "app/Core/StatusState.h"
#include "app/Core/WorkspaceChoices.h"

#include <QString>
#include <cstddef>
#include <filesystem>
#include <optional>

namespace vexa::app {

// Texts of the main window, as plain functions of what they show.

// The project's name, or "Untitled Project", with " — Edited" while a project
// that has a file holds unsaved changes.
QString windowSubtitle(const std::optional<QString>& projectName, bool hasFile, bool edited);
// "Timeline (3)" and "Publish (2)" while they hold something; the mode's title otherwise.
QString modeSegmentTitle(WorkspaceMode mode, size_t timelineClips, size_t posts);
// "“Trip” has changes that aren't saved."
QString unsavedChangesMessage(const std::optional<QString>& projectName);
// Long work that quitting would stop.
struct RunningWork {
    bool exporting = false;
    bool copying = false;
    bool any() const { return exporting || copying; }
};
// "An export is running. Quitting stops it." and the like.
QString runningWorkMessage(RunningWork work);
// "Open “Trip”?" for Trip.json.
QString openPromptTitle(const std::filesystem::path& file);
// "Trip.txt isn't a Vexa Editor project: <why>"
QString openFailureMessage(const std::filesystem::path& file, const QString& reason);
// A project opened with lists read to their most, its whole file kept as
// `keptWhole`, naming the timeline clips and the comparison of the entries
// past the most.
QString listCutOpenMessage(const std::filesystem::path& file, const ListCuts& cuts, const QString& keptWhole,
                           std::size_t clipsLeftOut = 0, bool comparisonLeftOut = false);
// A project with lists past their most that wasn't opened, as no copy of it could be kept: `why`.
QString listNotKeptOpenMessage(const std::filesystem::path& file, const ListCuts& cuts, const QString& why);
// The error alert's heading: "Couldn't open", "Couldn't save"…
QString errorHeadingText(ErrorHeading heading);
// A fraction as a whole percent, halves away from zero; none when not finite.
std::optional<long long> wholePercent(double fraction);

} // namespace vexa::app
