#pragma once

#include "Core/ClosedRange.h"
#include "Core/Date.h"
#include "Core/UUID.h"
#include "Engine/EngineAnalysis.h"
#include "Lanes/DataLane.h"
#include "Lanes/SharedLanes.h"
#include "Project/Ride.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "Telemetry/SensorData.h"
#include "Telemetry/UnitSystem.h"
#include "app/Core/ActivityItem.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vexa::app {

// One point of a ride's speed chart.
struct SpeedSample {
    int64_t id = 0;      // index in the ride's 10 Hz series
    double time = 0;     // seconds on the ride's timeline
    double speed = 0;    // m/s
    int64_t segment = 0; // the unbroken run of GPS fixes it belongs to, from 1
    bool operator==(const SpeedSample&) const = default;
};

using LaneMap = std::map<DataLaneKind, DataLane>;

// The state of one imported ride: the ride as read, the ride as shown (with a
// linked activity's data, camera motion lanes and the engine reading), and
// what the user set on it. Main thread only; owned by the model.
class RideItem : public QObject {
    Q_OBJECT

  public:
    explicit RideItem(std::shared_ptr<const Ride> ride, QObject* parent = nullptr);
    // A ride that takes the place of an entry kept under `id`.
    RideItem(const UUID& id, std::shared_ptr<const Ride> ride, QObject* parent = nullptr);

    const UUID& id() const { return id_; }
    const std::shared_ptr<const Ride>& cameraRide() const { return cameraRide_; }
    const std::shared_ptr<const Ride>& ride() const { return ride_; }
    // How many times the ride was derived again since the item was made.
    uint64_t rideGeneration() const { return rideGeneration_; }
    const std::optional<DataLink>& link() const { return link_; }
    double clockCorrection() const { return clockCorrection_; }
    const std::optional<Date>& alignedStart() const { return alignedStart_; }
    const std::shared_ptr<const Activity>& linkedActivity() const { return linkedActivity_; }
    const LaneMap& activityLanes() const { return *activityLanes_; }
    double clipStart() const { return clipStart_; }
    double clipEnd() const { return clipEnd_; }
    const FramingSet& framings() const { return framings_; }
    const ImageAdjustments& adjust() const { return adjust_; }
    const QImage& thumbnail() const { return thumbnail_; } // null until made
    const std::vector<SpeedSample>& speedSamples() const { return speedSamples_; }
    const std::shared_ptr<const SensorData>& sensors() const { return sensors_; }
    const LaneMap& cameraLanes() const { return *cameraLanes_; }
    bool sensorsLoading() const { return sensorsLoading_; }
    const std::shared_ptr<const EngineAnalysis>& engine() const { return engine_; }
    const LaneMap& engineLanes() const { return *engineLanes_; }
    // The summary of the reading, worked out with its lanes; none until the
    // first has arrived, then the newest reading's.
    const std::optional<EngineAnalysis::Summary>& engineSummary() const { return engineSummary_; }

    void setClockCorrection(double seconds);
    void setClipStart(double seconds);
    void setClipEnd(double seconds);
    void setFramings(FramingSet framings);
    void setAdjust(ImageAdjustments adjust);
    void setThumbnail(QImage thumbnail);

    // Links (both given) or unlinks the activity; its lanes in `units` follow
    // from the thread pool. The ride is derived again only when the link changed.
    void apply(std::optional<DataLink> link, std::shared_ptr<const Activity> activity, UnitSystem units);
    // The reading is set at once; its lanes, summary and the ride follow from the thread pool.
    void setEngine(std::shared_ptr<const EngineAnalysis> engine);
    // Rebuilds `ride` and `speedSamples` from the link, motion lanes and engine
    // off the main thread; only the newest rebuild is kept.
    void refreshRide();
    // Reads the camera's sensor streams once, off the main thread.
    void loadSensors();

    // Until the newest derivation of `ride` has ended; `rideSettled` then follows.
    bool deriving() const { return settledRun_ != rideRun_; }

    bool hasGPSClock() const;
    std::optional<Date> startDate() const;
    bool dateIsCorrected() const;
    // Camera lanes, then activity lanes, then engine lanes; the first of a kind wins.
    SharedLanes lanes() const;
    // In to the larger of Out and In + 0.5 s.
    ClosedRange clip() const;
    // Start at least 0 and at most the duration; end between start and the duration.
    void setClip(ClosedRange range);

    QString dateText() const;
    QString summary(UnitSystem units) const;
    std::optional<QString> clipStats(UnitSystem units) const;

    static std::vector<SpeedSample> samples(const Ride& ride);
    // The chart's rule over a 10 Hz series' columns: at most 2399 points, every
    // (count / 1200)th sample with a fix, numbered by runs of fixes.
    static std::vector<SpeedSample> samples(const std::vector<bool>& fixes, const std::vector<double>& speeds,
                                            double rate);

  signals:
    void rideChanged();
    // The ride's files or GPX track, what the project document keeps of the
    // ride itself, changed with `ride`; most derivations leave them as they were.
    void savedFieldsChanged();
    void rideSettled();
    void linkChanged();
    void clockCorrectionChanged();
    void alignedStartChanged();
    void linkedActivityChanged();
    void activityLanesChanged();
    void clipStartChanged();
    void clipEndChanged();
    void framingsChanged();
    void adjustChanged();
    void thumbnailChanged();
    void speedSamplesChanged();
    void sensorsChanged();
    void cameraLanesChanged();
    void sensorsLoadingChanged();
    void engineChanged();
    void engineLanesChanged();
    void engineSummaryChanged();

  private:
    // What the ride is derived from, taken on the main thread for the work to read.
    struct RideInputs {
        std::shared_ptr<const Ride> gpsRide;
        std::shared_ptr<const Activity> activity;
        double activityOffset = 0;
        LaneMap motion;
        std::shared_ptr<const EngineAnalysis> engine;
    };
    struct DerivedRide {
        std::shared_ptr<const Ride> ride;
        std::vector<SpeedSample> speedSamples;
    };

    RideInputs rideInputs() const;
    static DerivedRide derive(const RideInputs& inputs);
    void applyRide(uint64_t run, std::optional<DerivedRide> derived);
    void buildActivityLanes(UnitSystem units);
    void finishSensors(std::shared_ptr<const SensorData> data, LaneMap lanes);

    UUID id_ = UUID::random();
    std::shared_ptr<const Ride> cameraRide_;
    // The camera ride, or with the linked activity's positions when its camera has no fix.
    std::shared_ptr<const Ride> gpsRide_;
    std::shared_ptr<const Ride> ride_;
    uint64_t rideGeneration_ = 0;
    std::optional<DataLink> link_;
    double clockCorrection_ = 0;
    std::optional<Date> alignedStart_;
    std::shared_ptr<const Activity> linkedActivity_;
    // Each set of lanes is replaced whole, never changed: lanes() shares them.
    std::shared_ptr<const LaneMap> activityLanes_ = std::make_shared<const LaneMap>();
    uint64_t lanesRun_ = 0; // the activity lanes' newest build
    double clipStart_ = 0;
    double clipEnd_ = 0;
    FramingSet framings_;
    ImageAdjustments adjust_;
    QImage thumbnail_;
    std::vector<SpeedSample> speedSamples_;
    std::shared_ptr<const SensorData> sensors_;
    std::shared_ptr<const LaneMap> cameraLanes_ = std::make_shared<const LaneMap>();
    bool sensorsLoading_ = false;
    std::shared_ptr<const EngineAnalysis> engine_;
    std::shared_ptr<const LaneMap> engineLanes_ = std::make_shared<const LaneMap>();
    std::optional<EngineAnalysis::Summary> engineSummary_;
    uint64_t engineRun_ = 0;  // the engine lanes' and summary's newest build
    uint64_t rideRun_ = 0;    // the ride's newest derivation
    uint64_t settledRun_ = 0; // the newest derivation that has ended
};

} // namespace vexa::app
