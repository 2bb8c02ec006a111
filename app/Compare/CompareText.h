#pragma once

#include "Align/RideAlignment.h"
#include "Align/SyncMark.h"
#include "Render/CompareMode.h"

#include <QString>
#include <cstddef>
#include <optional>

namespace vexa::app::compare {

// "0 marks", "1 mark", "3 marks".
QString markCountText(size_t count);
// A chip's title by its place in the list from 0: "Start", then "Mark 2"…
QString markTitle(size_t index);
// "A 1:12.3 ↔ B 1:05.0".
QString markTimes(const SyncMark& mark);
// A chip's note for a mark the comparison's section leaves out.
QString outsideSectionNote();
// The toast for a mark that became number `number` (from 1).
QString markAddedToast(size_t number);
QString duplicateMarkToast(const QString& nameA);

// What the mode means, under the Mode picker.
QString modeCaption(CompareMode mode);
// Above the section chart: manual sync says where the section may start.
QString sectionCaption(RideAlignment::Method sync);

// "A vs B · Race (real time)" and "A vs B".
QString exportTitle(const QString& nameA, const QString& nameB, CompareMode mode);
QString exportBaseName(const QString& nameA, const QString& nameB);

// A ride picker's entry: the name, two spaces, the recording's date (maybe empty).
QString rideChoiceText(const QString& name, const QString& dateText);

// The status line: the first that applies of a problem, an alignment running,
// the alignment found, or nothing.
struct Status {
    enum class Kind { none, error, aligning, aligned };
    Kind kind = Kind::none;
    QString symbol; // none for `none` and `aligning` (a spinner)
    QString text;
};
Status statusOf(const std::optional<RideAlignment>& alignment, bool aligning,
                const std::optional<QString>& error);

} // namespace vexa::app::compare
