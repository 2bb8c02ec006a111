// How Compare's ride B lines up with ride A, for Compare's preview and the posts' renders.
#include "Align/RouteAligner.h"
#include "Core/VexaError.h"
#include "app/Core/AppModel.h"
#include "app/Core/MarkedSection.h"

namespace vexa::app {

AppModel::AlignmentJob AppModel::compareAlignment() const {
    const RideItem* a = item(compare_.compareAID);
    const RideItem* b = item(compare_.compareBID);
    if (!a || !b || a->id() == b->id() || !a->ride() || !b->ride()) return {};
    if (compare_.compareSync == RideAlignment::Method::gps) {
        const auto seriesA = a->ride()->series(), seriesB = b->ride()->series();
        const bool validA = seriesA && seriesA->isValid(), validB = seriesB && seriesB->isValid();
        if (!validA || !validB) {
            const QString name = validA ? compare_.nameB : compare_.nameA;
            const VexaError error =
                VexaError::noTelemetry(name.toStdString() + " has no GPS — switch Sync to Manual marks");
            return [error](std::stop_token) -> RideAlignment { throw error; };
        }
        // In–Out ordered and at least half a second long, even where Out lies before In.
        const ClosedRange range = a->clip();
        return [seriesA, seriesB, range](std::stop_token) {
            return RouteAligner::align(*seriesA, range, *seriesB, std::nullopt, std::nullopt, 30);
        };
    }
    const std::vector<SyncMark> marks = compareMarks();
    const std::optional<ClosedRange> section = markedSection(a->clipStart(), a->clipEnd(), marks);
    if (!section) return {};
    const double bDuration = b->ride()->duration();
    return [marks, section = *section, bDuration](std::stop_token) {
        return RideAlignment::manual(marks, section, bDuration);
    };
}

} // namespace vexa::app
