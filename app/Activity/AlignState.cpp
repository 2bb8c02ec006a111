/*
 * Holds the arithmetic and wording for placing a clip on an activity's timeline, working on plain
 * values without widgets. Choosing an activity clears what belonged to the last one, a placement's
 * answer fills in the offset and its evidence, and both drags end in the same hand-change step.
 * Score, status, clock fix and commit are worked out from the fields on each call, so they follow
 * the offset and nothing needs refreshing after a move. A drag keeps its starting point in shared
 * state, which must be cleared before the next drag begins.
 */
#include "app/Activity/AlignState.h"

#include "Core/FormatText.h"
#include "Core/TimeFormat.h"

#include <QObject>
#include <cmath>

namespace vexa::app {

namespace {
const QString minus = QStringLiteral("\u2212");
} // namespace

// The clock offset stays, so the clock text and the clock-fix offer keep following hand moves;
// margin and note described the found placement and go.
void AlignState::set(double x) {
    offset = x;
    method = Method::manual;
    margin.reset();
    note.reset();
    // Small moves leave the slider's range still: with the anchor at 100, an offset of 155 keeps
    // it and 156 re-centres on 156.
    if (std::fabs(x - anchor) > 55) anchor = x;
}

// Offset, anchor and method keep their values here until a placement or a hand move replaces them.
void AlignState::choose(std::optional<UUID> id) {
    activityID = id;
    clockOffset.reset();
    margin.reset();
    signal.reset();
    kind.reset();
    reference = {};
}

void AlignState::placed(const std::optional<ActivityAlignment>& found, bool searched, bool automatically) {
    working = false;
    // A clock fix is only worth a default tick when the data backed the placement.
    fixClock = found.has_value();
    // A failed placement leaves the clip where it was and centres the slider there, ready for
    // dragging.
    if (!found) {
        anchor = offset;
        method = Method::manual;
        note = automatically
                   ? QObject::tr("The clip's time isn't inside this activity and nothing matched. Drag it "
                                 "into place on the overview.")
                   : QObject::tr("Couldn't find the clip by matching. Drag it into place on the overview.");
        return;
    }
    offset = found->offset;
    anchor = found->offset;
    method = found->method;
    clockOffset = found->clockOffset;
    margin = found->margin;
    if (searched && found->needsCheck())
        note = QObject::tr("No clear match: it could be elsewhere. Check it, or drag it into place.");
}

std::optional<std::vector<double>> AlignState::cameraSeries() const {
    if (!kind || !signal) return std::nullopt;
    switch (*kind) {
    case ActivityAligner::MatchKind::speed:
        return signal->speed;
    case ActivityAligner::MatchKind::turns:
        return signal->turns;
    case ActivityAligner::MatchKind::shake:
        return signal->shake;
    }
    return std::nullopt;
}

// Scored at the present offset on each call, so the figure changes as the clip is dragged.
std::optional<double> AlignState::score() const {
    const auto series = cameraSeries();
    if (!series || reference.spans.empty()) return std::nullopt;
    return ActivityAligner::score(*series, reference, offset, *kind);
}

ActivityAlignment AlignState::current() const {
    return {offset, method, score(), clockOffset, method == Method::matched ? margin : std::nullopt};
}

QString AlignState::statusText() const {
    QString text;
    switch (method) {
    case Method::gpsClock:
        text = QObject::tr("GPS clock");
        break;
    case Method::cameraClock:
        text = QObject::tr("Camera clock · check it");
        break;
    case Method::matched:
        // A missing margin reads as a plain match; 0.08 reads as uncertain.
        text = margin && *margin < 0.1 ? QObject::tr("Matched · could be elsewhere")
                                       : QObject::tr("Matched by the data");
        break;
    case Method::manual:
        text = QObject::tr("Set by hand");
        break;
    }
    if (const auto value = score()) text += QString::fromStdString(formatText(" · match %.2f", *value));
    return text;
}

bool AlignState::clockFixOffered() const {
    // Works in both directions and excludes the limit: with the clock at 100, offsets 40 to 160
    // offer no fix.
    return clockOffset && std::fabs(offset - *clockOffset) > 60;
}

AlignState::Commit AlignState::commit(bool hasGPSClock) const {
    const bool fix = fixClock && clockFixOffered();
    const bool correctCamera = fix && !hasGPSClock;
    // One clock at most is corrected: the activity's when the camera has GPS time, otherwise the
    // camera's. Correcting the camera overrides a ticked shiftOthers.
    return {correctCamera, fix && hasGPSClock, shiftOthers && !correctCamera};
}

bool AlignState::offersShiftOthers(bool hasGPSClock) const {
    // The negation of correctCamera in commit; the two conditions must change together.
    return !(fixClock && clockFixOffered() && !hasGPSClock);
}

void AlignState::dragOverview(double pressX, double translation, double chartWidth, double activityDuration,
                              double clipDuration) {
    // Seconds per chart unit. With 3600 s on 600 units it is 6; for a 300 s clip at 1000, a press
    // at 200 means 1200 s, inside the clip, so the drag starts from 1000. A press at 300 means
    // 1800 s and starts from 1650.
    const double s = activityDuration / (chartWidth <= 1 ? 1 : chartWidth);
    if (!dragStart) {
        const double p = s * pressX;
        dragStart = p >= offset && p <= offset + clipDuration ? offset : p - clipDuration / 2;
    }
    // The translation counts from the press, so it is added to dragStart; adding it to offset
    // would count earlier movement again.
    const double moved = *dragStart + s * translation;
    if (std::isfinite(moved)) set(std::round(moved));
}

void AlignState::dragDetail(double translation, double chartWidth, double clipDuration) {
    const double s = clipDuration / (chartWidth <= 1 ? 1 : chartWidth);
    if (!dragStart) dragStart = offset;
    // The chart spans the clip: 60 s on 300 units makes 10 units to the right lower the offset by
    // 2 s.
    const double moved = *dragStart - s * translation;
    if (std::isfinite(moved)) set(moved);
}

double AlignState::tenths(double seconds) {
    return std::round(seconds * 10) / 10;
}

QString AlignState::startText(double offset) {
    return QObject::tr("Clip starts %1%2 into the activity")
        .arg(offset < 0 ? minus : QString(),
             QString::fromStdString(TimeFormat::clock(std::fabs(offset), true)));
}

QString AlignState::clockText() const {
    // The negated comparison also returns empty text for a not-a-number difference.
    if (!clockOffset || !(std::fabs(offset - *clockOffset) >= 0.05)) return {};
    const QString gps = signal && signal->clockIsGPS ? QObject::tr(" GPS") : QString();
    return QObject::tr("· %1 from the camera's%2 clock")
        .arg(QString::fromStdString(ActivityAlignment::duration(offset - *clockOffset, true)), gps);
}

QString AlignState::nudgeTitle(double step) {
    const double size = std::fabs(step);
    // Every size from 60 up reads as one minute, so larger steps would need their own wording.
    if (size >= 60) return step > 0 ? QStringLiteral("+1 m") : minus + QStringLiteral("1 m");
    return (step > 0 ? QStringLiteral("+") : minus) + QString::fromStdString(formatText("%g", size));
}

QString AlignState::nudgeHelp(double step) {
    const double size = std::fabs(step);
    const QString amount =
        size >= 60 ? QObject::tr("1 minute") : QString::fromStdString(formatText("%.1f s", size));
    return QObject::tr("Move the clip %1 %2 in the activity")
        .arg(amount, step > 0 ? QObject::tr("later") : QObject::tr("earlier"));
}

} // namespace vexa::app
