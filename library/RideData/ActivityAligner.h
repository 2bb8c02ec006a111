#pragma once

#include "Activity/Activity.h"
#include "Activity/ActivityAlignment.h"
#include "Telemetry/Telemetry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

namespace vexa {

class Ride;
class TelemetrySeries;

// Finds where a ride's footage sits inside an activity, from the camera's clock
// and by correlating signals the camera recorded (GPS speed, turning from the
// gyroscope, vibration from the accelerometer) with the activity's own.
// Activity time = video time + offset. Work is bounded by the seconds that hold
// data, never by the span an activity claims.
namespace ActivityAligner {

enum class MatchKind { speed, turns, shake };

std::string_view rawValue(MatchKind kind);
std::string_view cameraTitle(MatchKind kind);
std::string_view activityTitle(MatchKind kind);

// One value per whole second of video (entry i covers i...i+1 s); NaN where
// missing.
struct CameraSignal {
    double duration = 0;
    std::vector<double> speed;
    std::vector<double> turns;
    std::vector<double> shake;
    // Wall-clock time of video time 0 as the camera knows it.
    std::optional<Date> clockStart;
    bool clockIsGPS = false;
    bool clockIsCorrected = false;

    struct Match {
        MatchKind kind = MatchKind::speed;
        std::vector<double> series;

        bool operator==(const Match&) const = default;
    };
    // The camera signal to compare with this activity: speed when enough
    // seconds have it, else turns, else shake; absent when none fits.
    std::optional<Match> match(const Activity& activity) const;

    // Share of finite entries; 0 for an empty list.
    static double coverage(std::span<const double> list);

    bool operator==(const CameraSignal&) const = default;
};

// An activity signal with one value per whole second of activity time (entry k
// at k s). Seconds far from any recorded row are missing by the sampling rule,
// so only runs of seconds near rows are held.
struct Reference {
    struct Span {
        int64_t first = 0;
        std::vector<double> values;

        int64_t end() const { return first + static_cast<int64_t>(values.size()); }
        bool operator==(const Span&) const = default;
    };

    // Nominal length: the activity's whole seconds plus one.
    int64_t count = 0;
    // Ascending, never adjacent: a gap of missing seconds lies between two.
    std::vector<Span> spans;

    // The value of second k; NaN where missing.
    double at(int64_t k) const;

    bool operator==(const Reference&) const = default;
};

// The camera signal of a ride under a clock correction in seconds, added to
// the file date (a GPS clock is never corrected).
CameraSignal signal(const Ride& ride, double clockCorrection);
// The same over the parts of a ride it reads: its duration, 10 Hz series, raw
// telemetry and file creation date.
CameraSignal signal(double duration, const TelemetrySeries& series, const Telemetry& telemetry,
                    std::optional<Date> creationDate, double clockCorrection);

Reference reference(const Activity& activity, MatchKind kind);
Reference speed1Hz(const Activity& activity);

// Mean over the finite neighbours within `radius`; missing entries stay missing.
std::vector<double> smooth(std::span<const double> list, int radius);

// Pearson correlation of the camera series with the reference read at activity
// time offset + j + 0.5; absent below 20 pairs or below 30 % of the finite
// camera values, or when either side is flat.
std::optional<double> correlation(std::span<const double> camera, const Reference& reference, double offset);
// The correlation, made absolute for turns (a mounted camera's sign is arbitrary).
std::optional<double> score(std::span<const double> camera, const Reference& reference, double offset,
                            MatchKind kind);

// The share of a video of `duration` seconds that falls inside the activity.
double overlap(double duration, const Activity& activity, double offset);

// Searches the whole activity, no clock needed; method `matched`, with the
// margin over the best rival more than 15 s away. Absent when nothing can be
// compared or no offset scores; throws Cancelled once `stop` is requested.
std::optional<ActivityAlignment> search(const CameraSignal& signal, const Activity& activity,
                                        std::stop_token stop = {});

// Lines up guided by the camera clock (and, for a file-date clock, whole
// half-hour time-zone slips); the data confirm, refine or override the clock.
// Absent without a clock, without overlap or when nothing qualifies; throws
// Cancelled once `stop` is requested.
std::optional<ActivityAlignment> align(const CameraSignal& signal, const Activity& activity,
                                       std::stop_token stop = {});

} // namespace ActivityAligner
} // namespace vexa
