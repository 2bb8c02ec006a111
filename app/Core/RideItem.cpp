/*
 * Holds the state of one ride and derives in the background what is shown of it. A change of link,
 * engine or motion lanes leads to a derivation: rideInputs gathers the inputs on the main thread,
 * derive works on them alone, and applyRide puts the result in place and emits the signals.
 * cameraRide_ stays as read, gpsRide_ may take an activity's positions, and ride_ adds the extras.
 * Builds that can overlap are numbered by run counters, so a late result of an older one is
 * dropped whatever order the tasks end in.
 */
#include "app/Core/RideItem.h"

#include "Core/TimeFormat.h"
#include "Lanes/ActivityLanes.h"
#include "Lanes/CameraLanes.h"
#include "RideData/RideSensors.h"
#include "app/Core/ItemText.h"
#include "app/Core/Observed.h"
#include "app/Core/Task.h"

#include <QLocale>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

namespace vexa::app {

namespace {

constexpr size_t maxChartPoints = 1200;
// Seconds; the shortest range clip() reports.
constexpr double minClipLength = 0.5;
// Seconds the start may differ from the camera's creation date before the date counts as
// corrected.
constexpr double correctedAfter = 60;

// "12.3 km": the library's conversion and unit, the unit in lower case as prose has it.
QString figure(double value, int decimals, std::string_view unit) {
    // QString::number ignores the user's locale: the decimal sign is a point and digits are not
    // grouped.
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') +
           QString::fromUtf8(unit.data(), qsizetype(unit.size())).toLower();
}

std::shared_ptr<const LaneMap> shared(LaneMap lanes) {
    return std::make_shared<const LaneMap>(std::move(lanes));
}

// What the project document keeps of the ride itself is the same in both.
bool ridesSaveAlike(const Ride& a, const Ride& b) {
    // applyRide compares the old and new ride with this to decide whether savedFieldsChanged is
    // due.
    return a.urls() == b.urls() && a.gpxURL() == b.gpxURL() && a.gpxOffset() == b.gpxOffset();
}

} // namespace

// `ride` must not be null. All three ride pointers start out equal, so a derivation without extras
// returns the same pointer and applyRide sees no change. The clip begins as the whole ride.
RideItem::RideItem(std::shared_ptr<const Ride> ride, QObject* parent)
    : QObject(parent), cameraRide_(ride), gpsRide_(ride), ride_(ride), clipEnd_(ride->duration()),
      speedSamples_(samples(*ride)) {}

RideItem::RideItem(const UUID& id, std::shared_ptr<const Ride> ride, QObject* parent)
    : RideItem(std::move(ride), parent) {
    id_ = id;
}

void RideItem::setClockCorrection(double seconds) {
    assignCompared(this, clockCorrection_, seconds, &RideItem::clockCorrectionChanged);
}
// Stores the mark as given; setClip is the one that keeps marks on the ride.
void RideItem::setClipStart(double seconds) {
    assignCompared(this, clipStart_, seconds, &RideItem::clipStartChanged);
}
void RideItem::setClipEnd(double seconds) {
    assignCompared(this, clipEnd_, seconds, &RideItem::clipEndChanged);
}
void RideItem::setFramings(FramingSet framings) {
    assignCompared(this, framings_, std::move(framings), &RideItem::framingsChanged);
}
void RideItem::setAdjust(ImageAdjustments adjust) {
    assignCompared(this, adjust_, std::move(adjust), &RideItem::adjustChanged);
}
void RideItem::setThumbnail(QImage thumbnail) {
    assignCompared(this, thumbnail_, std::move(thumbnail), &RideItem::thumbnailChanged);
}

void RideItem::apply(std::optional<DataLink> link, std::shared_ptr<const Activity> activity,
                     UnitSystem units) {
    // Half a link counts as none, so link_ and linkedActivity_ end up both set or both empty, as
    // buildActivityLanes needs. The activity is compared by pointer below: the same activity
    // loaded anew is a change.
    if (!link || !activity) {
        link.reset();
        activity.reset();
    }
    // A change of units alone builds the lanes again but leaves the ride as it is.
    const bool linkChanged = link != link_ || activity != linkedActivity_;
    if (link) {
        assignCompared(this, link_, link, &RideItem::linkChanged);
        assignAlways(this, linkedActivity_, activity, &RideItem::linkedActivityChanged);
        // The offset is where the ride's zero lies on the activity's clock, in seconds: an
        // activity begun at 10:00:00 with offset 90 puts the ride's start at 10:01:30.
        const Date start = activity->start + std::chrono::duration<double>(link->alignment.offset);
        assignCompared(this, alignedStart_, std::optional<Date>(start), &RideItem::alignedStartChanged);
        // Another activity's lanes must not show meanwhile; other units may.
        if (linkChanged)
            assignAlways(this, activityLanes_, shared(LaneMap{}), &RideItem::activityLanesChanged);
        buildActivityLanes(units);
    } else {
        assignCompared(this, link_, std::optional<DataLink>(), &RideItem::linkChanged);
        assignAlways(this, linkedActivity_, std::shared_ptr<const Activity>(),
                     &RideItem::linkedActivityChanged);
        assignCompared(this, alignedStart_, std::optional<Date>(), &RideItem::alignedStartChanged);
        // Makes a build still under way outdated; otherwise it would bring back the lanes of the
        // activity just unlinked.
        ++lanesRun_;
        assignAlways(this, activityLanes_, shared(LaneMap{}), &RideItem::activityLanesChanged);
    }
    if (!linkChanged) return;
    // A camera without a usable fix takes the activity's positions; that ride
    // is made once per link, not again for every change of extras.
    gpsRide_ = cameraRide_;
    // gpsRide_ has just gone back to the camera's ride, so positions from a former activity are
    // gone even if this one has none to give.
    if (link_ && !(cameraRide_->series() && cameraRide_->series()->isValid()) &&
        linkedActivity_->hasPosition()) {
        gpsRide_ = cameraRide_->withGPS(*linkedActivity_, link_->alignment.offset);
    }
    refreshRide();
}

// Needs link_ and linkedActivity_ set, since both are dereferenced for the task's captures.
void RideItem::buildActivityLanes(UnitSystem units) {
    // An hour of an activity's lanes takes tens of milliseconds, and a change of
    // units rebuilds them for every linked ride: off the main thread, and only
    // the newest build is kept.
    const uint64_t run = ++lanesRun_;
    runTask(
        this,
        [activity = linkedActivity_, offset = link_->alignment.offset, duration = cameraRide_->duration(),
         units] { return DataLanes::make(*activity, offset, duration, units); },
        [this, run](TaskOutcome<LaneMap> outcome) {
            // Without a value the present lanes stay.
            if (outcome.value && run == lanesRun_)
                assignAlways(this, activityLanes_, shared(std::move(*outcome.value)),
                             &RideItem::activityLanesChanged);
        });
}

void RideItem::setEngine(std::shared_ptr<const EngineAnalysis> engine) {
    assignAlways(this, engine_, std::move(engine), &RideItem::engineChanged);
    // An hour's reading takes over 100 ms to turn into lanes and to derive the
    // ride with, and the longest one as long to summarize: all off the main
    // thread, in one task so that the lanes still arrive before the ride.
    struct Built {
        LaneMap lanes;
        std::optional<EngineAnalysis::Summary> summary;
        DerivedRide ride;
    };
    // Two counters, because lanes and ride can go out of date separately. If this call is ride run
    // 5 and refreshRide starts run 6 before it ends, the lanes and summary of this task are still
    // taken and only its ride is dropped. Run 6 loses nothing: its inputs already hold the new
    // engine_.
    const uint64_t lanesRun = ++engineRun_;
    const uint64_t rideRun = ++rideRun_;
    runTask(
        this,
        [engine = engine_, inputs = rideInputs()] {
            // A null engine clears the lanes and the summary, and the ride is derived without it.
            if (!engine) return Built{{}, std::nullopt, derive(inputs)};
            return Built{DataLanes::make(*engine), engine->summary(), derive(inputs)};
        },
        [this, lanesRun, rideRun](TaskOutcome<Built> outcome) {
            // A failed task must still reach applyRide, or deriving() would stay true and
            // rideSettled would not come.
            if (!outcome.value) return applyRide(rideRun, std::nullopt);
            if (lanesRun == engineRun_) {
                assignAlways(this, engineLanes_, shared(std::move(outcome.value->lanes)),
                             &RideItem::engineLanesChanged);
                assignAlways(this, engineSummary_, std::move(outcome.value->summary),
                             &RideItem::engineSummaryChanged);
            }
            applyRide(rideRun, std::move(outcome.value->ride));
        });
}

// The inputs are captured here, on the calling thread, so the task reads no members of the item.
void RideItem::refreshRide() {
    const uint64_t run = ++rideRun_;
    runTask(
        this, [inputs = rideInputs()] { return derive(inputs); },
        [this, run](TaskOutcome<DerivedRide> outcome) { applyRide(run, std::move(outcome.value)); });
}

RideItem::RideInputs RideItem::rideInputs() const {
    RideInputs inputs{gpsRide_, nullptr, 0, {}, engine_};
    if (linkedActivity_ && link_) {
        inputs.activity = linkedActivity_;
        inputs.activityOffset = link_->alignment.offset;
    }
    // Only these two kinds of camera lane go into the ride. They are copied, so a later change of
    // cameraLanes_ does not touch a running derivation.
    for (DataLaneKind kind : {DataLaneKind::lean, DataLaneKind::gForce}) {
        if (auto lane = cameraLanes_->find(kind); lane != cameraLanes_->end()) inputs.motion.insert(*lane);
    }
    return inputs;
}

// Static, and reads nothing but its inputs, so it can run off the main thread.
RideItem::DerivedRide RideItem::derive(const RideInputs& inputs) {
    RideExtras extras;
    if (inputs.activity) {
        extras.activity = inputs.activity;
        extras.activityOffset = inputs.activityOffset;
    }
    extras.motion = inputs.motion;
    if (inputs.engine) extras.engine = *inputs.engine;
    // Without extras the ride is the very one it was, and nothing is told.
    auto ride = extras.isEmpty() ? inputs.gpsRide : inputs.gpsRide->with(std::move(extras));
    // Sampled before `ride` is moved from in the next statement.
    auto speedSamples = samples(*ride);
    return {std::move(ride), std::move(speedSamples)};
}

// Without a derived ride the run still settles, and the ride shown stays as it was.
void RideItem::applyRide(uint64_t run, std::optional<DerivedRide> derived) {
    // An older derivation may end after a newer one began: only the newest counts.
    if (run != rideRun_) return;
    // Set before the signals, so a slot of rideChanged already finds deriving() false.
    settledRun_ = run;
    if (derived && derived->ride != ride_) {
        // Compared while ride_ is still the old ride. The speed samples are replaced only after
        // rideChanged, so what draws them should follow speedSamplesChanged.
        const bool savedFieldsChange = !ridesSaveAlike(*ride_, *derived->ride);
        ride_ = std::move(derived->ride);
        ++rideGeneration_;
        emit rideChanged();
        if (savedFieldsChange) emit savedFieldsChanged();
        assignAlways(this, speedSamples_, std::move(derived->speedSamples), &RideItem::speedSamplesChanged);
    }
    emit rideSettled();
}

void RideItem::loadSensors() {
    // A failed read stores empty data, not null, so it is not tried again.
    if (sensors_ || sensorsLoading_) return;
    assignCompared(this, sensorsLoading_, true, &RideItem::sensorsLoadingChanged);
    struct Read {
        std::shared_ptr<const SensorData> data;
        LaneMap lanes;
    };
    runTask(
        this,
        [ride = cameraRide_] {
            auto data = std::make_shared<SensorData>();
            try {
                *data = RideSensors::read(*ride);
            } catch (const std::exception&) {
                *data = SensorData();
            }
            LaneMap lanes = DataLanes::make(*data);
            return Read{std::move(data), std::move(lanes)};
        },
        [this](TaskOutcome<Read> outcome) {
            // Sensors that could not be read count as none.
            Read read = outcome.value.value_or(Read{std::make_shared<SensorData>(), {}});
            finishSensors(std::move(read.data), std::move(read.lanes));
        });
}

// The lanes must be in place before refreshRide, whose inputs take the lean and g-force lanes from
// them. The loading flag falls after both are set, so its slots find the data there.
void RideItem::finishSensors(std::shared_ptr<const SensorData> data, LaneMap lanes) {
    assignAlways(this, sensors_, std::move(data), &RideItem::sensorsChanged);
    assignAlways(this, cameraLanes_, shared(std::move(lanes)), &RideItem::cameraLanesChanged);
    assignCompared(this, sensorsLoading_, false, &RideItem::sensorsLoadingChanged);
    refreshRide();
}

bool RideItem::hasGPSClock() const {
    const Telemetry& telemetry = cameraRide_->telemetry();
    return telemetry.source == Telemetry::Source::gopro && telemetry.utcAtZero.has_value();
}

// The camera's GPS clock comes first, then the start given by a linked activity, then the file's
// creation date. The user's clock correction applies to the last alone.
std::optional<Date> RideItem::startDate() const {
    if (hasGPSClock()) return cameraRide_->telemetry().utcAtZero;
    if (alignedStart_) return alignedStart_;
    if (const auto& created = cameraRide_->creationDate()) {
        return *created + std::chrono::duration<double>(clockCorrection_);
    }
    return std::nullopt;
}

bool RideItem::dateIsCorrected() const {
    if (hasGPSClock()) return false;
    const std::optional<Date> start = startDate();
    const auto& created = cameraRide_->creationDate();
    // Exactly 60 s is not yet corrected: by creation date alone, a clock correction of 60 leaves
    // the date unmarked and 61 marks it, in either direction.
    return start && created && std::abs((*start - *created).count()) > correctedAfter;
}

// emplace leaves a kind that is already there alone, so the order of the sets in the loop is the
// order of preference.
SharedLanes RideItem::lanes() const {
    SharedLanes all;
    // Each lane points into its set and keeps the set alive: nothing is copied.
    for (const auto* set : {&cameraLanes_, &activityLanes_, &engineLanes_})
        for (const auto& [kind, lane] : **set)
            all.emplace(kind, std::shared_ptr<const DataLane>(*set, &lane));
    return all;
}

// Marks at 10 s and 10.2 s give 10 to 10.5; the stored marks are not changed.
ClosedRange RideItem::clip() const {
    return {clipStart_, std::max(clipEnd_, clipStart_ + minClipLength)};
}

void RideItem::setClip(ClosedRange range) {
    const double duration = ride_->duration();
    // A range from outside (a view, a document) may lie anywhere: keep both
    // marks on the ride and the end after the start.
    const double lower = std::isfinite(range.lower) ? range.lower : 0;
    // std::clamp would pass NaN through, so values that are not finite are replaced first.
    const double upper = std::isfinite(range.upper) ? range.upper : duration;
    const double start = std::clamp(lower, 0.0, duration);
    // The first clamp guarantees start <= duration, which this one needs for its bounds. On a 90 s
    // ride, -5 to 200 becomes 0 to 90, and 50 to 20 becomes 50 to 50.
    const double end = std::clamp(upper, start, duration);
    setClipStart(start);
    setClipEnd(end);
}

QString RideItem::dateText() const {
    const std::optional<Date> start = startDate();
    if (!start) return {};
    QString text = itemDateText(*start);
    if (dateIsCorrected()) text += QStringLiteral(" (corrected)");
    return text;
}

// Reads ride_, not cameraRide_, so distance and top speed can come from a linked activity when the
// camera has no fix.
QString RideItem::summary(UnitSystem units) const {
    QStringList parts{QString::fromStdString(TimeFormat::clock(ride_->duration(), false))};
    const auto& series = ride_->series();
    if (series && series->isValid()) {
        // A valid series may have no distance column, and back() on an empty vector is undefined.
        const double metres = series->distance().empty() ? 0 : series->distance().back();
        parts << figure(distance(units, metres), 1, distanceUnit(units));
        parts << QStringLiteral("top ") + figure(speed(units, series->maxSpeed()), 0, speedUnit(units));
    }
    if (ride_->chapters().size() > 1) {
        parts << QLocale().toString(qulonglong(ride_->chapters().size())) + QStringLiteral(" chapters");
    }
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> RideItem::clipStats(UnitSystem units) const {
    const auto& series = ride_->series();
    if (!series || !series->isValid()) return std::nullopt;
    // Distance is cumulative, so the clip's length is a difference: 1500 m at the start and 4250 m
    // at the end read as 2.75 km. The raw marks are used, without clip()'s shortest length.
    const double metres = series->state(clipEnd_).distance - series->state(clipStart_).distance;
    return figure(distance(units, metres), 2, distanceUnit(units));
}

std::vector<SpeedSample> RideItem::samples(const Ride& ride) {
    const auto& series = ride.series();
    if (!series || !series->isValid()) return {};
    return samples(series->hasFix(), series->speed(), series->rate);
}

std::vector<SpeedSample> RideItem::samples(const std::vector<bool>& fixes, const std::vector<double>& speeds,
                                           double rate) {
    std::vector<SpeedSample> result;
    const size_t count = std::min(fixes.size(), speeds.size());
    // Written as !(rate > 0) so that NaN is refused as well; the rate divides below.
    if (count == 0 || !(rate > 0) || !std::isfinite(rate)) return result;
    // The division rounds down: 2399 samples give step 1 and up to 2399 points, 2400 give step 2
    // and up to 1200. An hour at 10 Hz, 36000 samples, gives step 30.
    const size_t step = std::max<size_t>(1, count / maxChartPoints);
    int64_t segment = 0;
    // Starts true so that the first fix opens segment 1.
    bool inGap = true;
    result.reserve(count / step + 1);
    for (size_t i = 0; i < count; i += step) {
        // Only the samples stepped on are looked at: fix, fix, none, fix gives segments 1, 1, 2,
        // while a gap lying wholly between two steps does not split the run.
        if (!fixes[i]) {
            inGap = true;
            continue;
        }
        if (inGap) ++segment;
        inGap = false;
        // The id is the index in the full series, not in the result: at 10 Hz, index 300 is 30 s.
        result.push_back({static_cast<int64_t>(i), static_cast<double>(i) / rate, speeds[i], segment});
    }
    return result;
}

} // namespace vexa::app
