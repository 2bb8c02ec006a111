#pragma once

#include "Activity/ActivityAlignment.h"
#include "Core/UUID.h"
#include "RideData/ActivityAligner.h"

#include <QString>
#include <optional>
#include <vector>

namespace vexa::app {

// What the Align Data sheet is working on and the rules it follows: where the
// clip sits in the chosen activity, how that was found, the signals that show
// the match, and the clock fix it offers. Plain values; the sheet draws them.
struct AlignState {
    using Method = ActivityAlignment::Method;

    std::optional<UUID> activityID;
    double offset = 0; // the clip's start, seconds after the activity's (shifted) start
    double anchor = 0; // the middle of the slider's range
    Method method = Method::manual;
    std::optional<double> clockOffset;
    std::optional<double> margin;
    std::optional<ActivityAligner::CameraSignal> signal;
    std::optional<ActivityAligner::MatchKind> kind;
    ActivityAligner::Reference reference;
    std::optional<double> dragStart;
    bool shiftOthers = true;
    bool fixClock = true;
    bool working = false;
    std::optional<QString> note;

    // A hand change of the offset; the slider re-centres once it is over 55 s away.
    void set(double x);
    // Another activity: nothing found for the last one carries over.
    void choose(std::optional<UUID> id);
    // A placement's answer; `searched` when it came from the whole-activity search.
    void placed(const std::optional<ActivityAlignment>& found, bool searched, bool automatically);

    std::optional<std::vector<double>> cameraSeries() const;
    std::optional<double> score() const;
    ActivityAlignment current() const;
    QString statusText() const;

    // A clock fix is offered when the offset is over a minute from the clock's.
    bool clockFixOffered() const;
    struct Commit {
        bool correctCamera = false;
        bool correctActivity = false;
        bool alsoShift = false;
    };
    Commit commit(bool hasGPSClock) const;
    // Whether the "Also move" choice shows: not while the camera's clock is about to be fixed.
    bool offersShiftOthers(bool hasGPSClock) const;

    // A drag on the overview: the press at x (chart coordinates) picks the clip
    // or centres it there, then the translation moves it in whole seconds.
    void dragOverview(double pressX, double translation, double chartWidth, double activityDuration,
                      double clipDuration);
    // A drag on the detail chart: right lowers the offset, unrounded.
    void dragDetail(double translation, double chartWidth, double clipDuration);
    void endDrag() { dragStart.reset(); }

    // `seconds` rounded to tenths, halves away from zero.
    static double tenths(double seconds);
    // "Clip starts −1:15.2 into the activity".
    static QString startText(double offset);
    // "· +1:00 from the camera's GPS clock"; empty below 0.05 s or without a clock.
    QString clockText() const;
    // "−10", "+0.1", "+1 m" and their help texts.
    static QString nudgeTitle(double step);
    static QString nudgeHelp(double step);
};

} // namespace vexa::app
