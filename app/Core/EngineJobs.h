#pragma once

#include "Core/Job.h"
#include "Engine/EngineAnalysis.h"
#include "Engine/EngineEvidence.h"
#include "Engine/EngineProfile.h"
#include "Engine/EngineTuning.h"
#include "Project/Ride.h"
#include "app/Core/ModelRequests.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

namespace vexa::app {

class AppModel;
class Job;
class RideItem;
struct ReadingWrites;

// The machinery behind the model's engine commands: the worker that reads the
// queue one job at a time (each reading a job of the model's job list), the
// evidence reads and re-tunes of the Engine tab, and the writes of reading
// files. A child of the model.
//
// Every worker belongs to a generation; Stop and a new project start a new
// one, so a stopped worker's late clean-up can neither drop a newer job nor
// clear a newer worker's handle.
class EngineJobs : public QObject {
    Q_OBJECT

  public:
    // What a reading runs off the main thread; tests put fakes in its place.
    using ReadEvidence = std::function<std::shared_ptr<const EngineEvidence>(
        const Ride&, const EngineProfile&, std::stop_token, const Progress&)>;
    using Track =
        std::function<EngineAnalysis(const EngineEvidence&, const EngineProfile&, const EngineTuning&)>;
    struct Work {
        ReadEvidence read;
        Track track;
    };
    // The library's evidence read (with GPS speeds) and tracking.
    static Work libraryWork();

    explicit EngineJobs(AppModel& model);
    ~EngineJobs() override;

    void setWork(Work work) { work_ = std::move(work); }

    // Starts a worker when none runs.
    void start();
    // Ends the worker and empties the queue; the reading in flight ends silently.
    void stop();
    // Ends the worker and its reading, leaving the queue as it is (quitting).
    void cancelReading();
    // Stop, and forget the project's bike, evidence and evidence reads.
    void reset();

    using EvidenceDone = std::function<void(std::shared_ptr<const EngineEvidence>)>;
    void evidence(const UUID& ride, const EngineProfile& bike, EvidenceDone done);
    // `done` runs on the main thread once the re-tune has ended, however it ended.
    // A newer re-tune of the same ride replaces one still under way, which then
    // changes nothing; the re-tune does not depend on who asked for it.
    void retune(const UUID& ride, const EngineProfile& bike, const EngineTuning& tuning,
                std::function<void()> done = {});
    // Drops the ride's re-tune under way, if any: a newer edit took its place.
    void stopRetune(const UUID& ride);
    // Writes the reading file off the main thread, one write after another;
    // `readFrom` as AppModel::saveEngine.
    void save(const RideItem& ride, const std::optional<QString>& readFrom = std::nullopt);

  private:
    void next(uint64_t generation, const TaskHandle& task);
    void run(const EngineJob& job, std::function<void()> done);
    void setJobProgress(uint64_t generation, const UUID& id, double fraction);
    void finishJob(const EngineJob& job, std::shared_ptr<const EngineEvidence> evidence,
                   std::shared_ptr<EngineAnalysis> reading);
    void reportFailure(const EngineJob& job, const QString& error);

    AppModel& model_;
    Work work_;
    uint64_t generation_ = 0;
    // Evidence reads and re-tunes belong to the project they started in.
    uint64_t project_ = 0;
    std::stop_source projectStop_;
    std::map<UUID, std::stop_source> retunes_; // the latest re-tune of each ride
    QPointer<Job> reading_;                    // the job of the reading in flight
    std::shared_ptr<ReadingWrites> writes_;
};

} // namespace vexa::app
