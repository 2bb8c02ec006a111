/*
 * Reads the engine sound of queued rides one after another, tracks it into readings and writes
 * those to disk in the background. The queue and the worker's handle live in the model: start()
 * makes a worker, next() takes the front entry, run() starts a job for it, and the entry is
 * removed when the job ends. Evidence can also be read alone and tracked again with other tuning,
 * which is how retune() works. Results arrive later, so they are checked against the generation or
 * project number they began with and dropped when it has moved on.
 */
#include "app/Core/EngineJobs.h"

#include "Core/ErrorText.h"
#include "Engine/BikeFile.h"
#include "Engine/EngineTracking.h"
#include "RideData/RideEngine.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/EngineFileName.h"
#include "app/Core/EngineProgress.h"
#include "app/Core/Job.h"
#include "app/Core/JobList.h"
#include "app/Core/Task.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <mutex>

namespace vexa::app {

// Reading files waiting to be written, in the order asked; one task at a time
// writes them all, so a later write of a file never lands before an earlier one.
struct ReadingWrites {
    struct Write {
        QString file;
        QString readFrom; // empty: the file itself
        std::shared_ptr<const EngineAnalysis> reading;
    };
    // Guards both fields below, which the thread asking for a write and the task doing the writes
    // share.
    std::mutex lock;
    std::deque<Write> waiting;
    bool writing = false;
};

namespace {

QString rideName(const RideItem& ride) {
    return QString::fromStdString(ride.ride()->name());
}

void writeReading(const QString& file, const QString& readFrom, const EngineAnalysis& reading) {
    AppSettings::prepare(QFileInfo(file).absolutePath());
    reading.write(file.toStdString(), readFrom.toStdString());
}

} // namespace

// The two steps as plain functions. The jobs and tasks take copies of them, so the work itself
// does not reach into this object from another thread.
EngineJobs::Work EngineJobs::libraryWork() {
    return {[](const Ride& ride, const EngineProfile& bike, std::stop_token stop, const Progress& progress) {
                return RideEngine::readEvidence(ride, bike, true, std::move(stop), progress);
            },
            [](const EngineEvidence& evidence, const EngineProfile& bike, const EngineTuning& tuning) {
                return EngineTracking::track(evidence, bike, tuning);
            }};
}

EngineJobs::EngineJobs(AppModel& model)
    : QObject(&model), model_(model), work_(libraryWork()), writes_(std::make_shared<ReadingWrites>()) {}

EngineJobs::~EngineJobs() {
    // Reaches the evidence reads under way, which hold this source's token. Writes already queued
    // carry on by themselves, as they share `writes_` and not this object.
    projectStop_.request_stop();
}

void EngineJobs::start() {
    // One worker drains the whole queue, so rides added while it runs are reached by next() in
    // their turn.
    if (model_.engineTask()) return;
    auto task = std::make_shared<CancellableTask>();
    model_.setEngineTask(task);
    next(++generation_, task);
}

void EngineJobs::cancelReading() {
    // Raised before anything is cancelled: a callback that cancelling sets off at once already
    // finds itself outdated and leaves the queue alone.
    ++generation_;
    if (const TaskHandle& task = model_.engineTask()) task->cancel();
    if (reading_) reading_->cancel();
}

void EngineJobs::stop() {
    cancelReading();
    // Cleared here because the outdated worker's callbacks return before they would do it. With
    // the handle gone, start() can make a new worker.
    model_.setEngineTask(nullptr);
    model_.setEngineJobs({});
}

// Leaves nothing of the old project's engine work. Raising the project number makes late evidence,
// retuned readings and write failures of that project go unused.
void EngineJobs::reset() {
    stop();
    ++project_;
    projectStop_.request_stop();
    // A stop source stays stopped once asked, so the next project's reads need a new one.
    projectStop_ = std::stop_source();
    // The retunings hold tokens, which still report the stop after their sources are erased below.
    for (auto& [ride, retune] : retunes_)
        retune.request_stop();
    retunes_.clear();
    model_.setEngineEvidence(std::nullopt);
    model_.setEvidenceLoading(std::nullopt);
    model_.setProjectBike(std::nullopt);
}

// Runs the front job and is called again when that job ends, until the queue is empty or the task
// is cancelled. Both ends clear the handle, without which start() would do nothing from then on.
void EngineJobs::next(uint64_t generation, const TaskHandle& task) {
    if (generation != generation_) return;
    if (model_.engineJobs().empty() || task->isCancelled()) {
        model_.setEngineTask(nullptr);
        return;
    }
    const EngineJob job = model_.engineJobs().front();
    run(job, [this, generation, task, id = job.id] {
        // A stopped worker leaves the queue and the handle to the newer one.
        if (generation != generation_) return;
        // Read afresh, since rides may have been queued while the job ran, and removed by id for
        // the same reason. The entry stays in the queue until its job is over, so analyzeEngine()
        // does not queue the ride a second time meanwhile.
        std::vector<EngineJob> jobs = model_.engineJobs();
        std::erase_if(jobs, [&](const EngineJob& job) { return job.id == id; });
        model_.setEngineJobs(std::move(jobs));
        next(generation, task);
    });
}

void EngineJobs::setJobProgress(uint64_t generation, const UUID& id, double fraction) {
    if (generation != generation_) return;
    std::vector<EngineJob> jobs = model_.engineJobs();
    const auto job = std::find_if(jobs.begin(), jobs.end(), [&](const EngineJob& j) { return j.id == id; });
    if (job == jobs.end()) return;
    job->progress = fraction;
    model_.setEngineJobs(std::move(jobs));
}

// Reads one queued ride. `done` is called after success and failure alike, and also when the ride
// is gone or its bike unusable, so that one bad entry does not hold up the queue.
void EngineJobs::run(const EngineJob& job, std::function<void()> done) {
    const RideItem* ride = model_.item(job.id);
    if (!ride || !BikeFile::isUsable(job.bike)) {
        if (ride)
            model_.setErrorMessage(QStringLiteral("Couldn't read the engine sound of ") + rideName(*ride) +
                                       QStringLiteral(": the bike's RPM range or cylinders are not usable"),
                                   ErrorHeading::read);
        // Goes through the event loop because `done` leads to next() and back to here: called
        // directly, a long row of unusable jobs would nest deeper with each one.
        QTimer::singleShot(0, this, std::move(done));
        return;
    }
    // The job works from what is taken here and not from the ride item, which may change or be
    // removed meanwhile. A ride read before keeps its tuning; one without a reading gets the
    // default.
    const std::shared_ptr<const Ride> camera = ride->cameraRide();
    const EngineTuning tuning = ride->engine() ? ride->engine()->tuning : EngineTuning();
    const uint64_t generation = generation_;
    struct Outcome {
        std::shared_ptr<const EngineEvidence> evidence;
        std::shared_ptr<EngineAnalysis> reading;
    };
    // Filled by the work function and emptied by the finished handler; both share it, so the
    // results outlast the function that made them.
    auto outcome = std::make_shared<Outcome>();
    Job* reading = model_.jobs().start(
        Job::Kind::engineReading, QStringLiteral("Reading the engine sound of ") + rideName(*ride),
        QStringLiteral("engine:") + QString::fromStdString(job.id.text()),
        [work = work_, camera, bike = job.bike, tuning, outcome](std::stop_token stop,
                                                                 const Progress& progress) {
            // The row sees whole percents only, up to 95 while the reading is tracked.
            EngineProgress relay([&progress](double fraction) { progress(fraction); });
            // Leaves the last twentieth for tracking: a read that is 0.8 done is sent on as 0.76.
            outcome->evidence =
                work.read(*camera, bike, stop, Progress([&relay](double f) { relay.send(f * 0.95); }));
            // Tracking is given no stop token, so a stop asked for during the read takes effect
            // here or has to wait until tracking is over.
            throwIfStopped(stop);
            outcome->reading = std::make_shared<EngineAnalysis>(work.track(*outcome->evidence, bike, tuning));
            outcome->reading->clip = RideEngine::clip(*camera);
            return QString();
        },
        QStringLiteral("failed"));
    reading_ = reading;
    // Copies the job's progress into the ride's queue entry. Until the job has a progress value,
    // the entry keeps the one it had.
    connect(reading, &Job::changed, this, [this, generation, reading, id = job.id] {
        if (reading->isRunning() && reading->progress()) setJobProgress(generation, id, *reading->progress());
    });
    connect(reading, &Job::finished, this, [this, generation, reading, job, outcome, done = std::move(done)] {
        // Whatever a stopped reading brings back is dropped unseen.
        if (generation != generation_) return;
        // Any other end state changes no ride and shows no message, yet `done` still runs and the
        // queue moves on.
        if (reading->state() == Job::State::succeeded)
            finishJob(job, std::move(outcome->evidence), std::move(outcome->reading));
        else if (reading->state() == Job::State::failed)
            reportFailure(job, reading->error());
        done();
    });
}

void EngineJobs::reportFailure(const EngineJob& job, const QString& error) {
    // A ride removed during the reading has no name left to show, so its failure goes unsaid.
    if (const RideItem* ride = model_.item(job.id))
        model_.setErrorMessage(QStringLiteral("Couldn't read the engine sound of ") + rideName(*ride) +
                                   QStringLiteral(": ") + error,
                               ErrorHeading::read);
}

// Gives the ride its new reading, keeps the evidence for later tuning, queues the write and shows
// the result. A ride removed meanwhile gets none of this.
void EngineJobs::finishJob(const EngineJob& job, std::shared_ptr<const EngineEvidence> evidence,
                           std::shared_ptr<EngineAnalysis> reading) {
    RideItem* ride = model_.item(job.id);
    if (!ride) return;
    // Must come before save(), which writes the reading the ride holds at that moment.
    ride->setEngine(std::move(reading));
    // The model keeps the evidence of one ride at a time, so this replaces what an earlier ride
    // left there. A retune of this ride can then skip the read.
    model_.setEngineEvidence(RideEvidence{job.id, std::move(evidence)});
    save(*ride);
    std::set<DataLaneKind> lanes = model_.visibleLanes();
    // Added to the lanes already visible, so none the user chose is hidden.
    lanes.insert({DataLaneKind::rpm, DataLaneKind::gear});
    model_.setVisibleLanes(std::move(lanes));
    model_.showToast(QStringLiteral("Read the engine sound of ") + rideName(*ride));
}

// Hands `done` the ride's evidence, or null when there is none to give. From the cache, or when a
// read cannot start, `done` runs before this returns; callers must be ready for both orders.
void EngineJobs::evidence(const UUID& id, const EngineProfile& bike, EvidenceDone done) {
    if (const auto& cached = model_.engineEvidence();
        cached && cached->id == id && cached->evidence && cached->evidence->covers(bike)) {
        done(cached->evidence);
        return;
    }
    const RideItem* ride = model_.item(id);
    const auto& loading = model_.evidenceLoading();
    // A ride already being read is not read twice: the second caller gets null at once and does
    // not wait for the first read.
    if (!ride || (loading && loading->id == id) || !BikeFile::isUsable(bike)) {
        done(nullptr);
        return;
    }
    model_.setEvidenceLoading(EvidenceProgress{id, 0});
    const uint64_t project = project_;
    runTask(
        this,
        {.pool = TaskPool::longIO,
         .stop = projectStop_.get_token(),
         .progress =
             [this, id](double fraction) {
                 // Evidence of another ride may have been asked for since, and the model then
                 // names that one. The older read must not put its own ride back.
                 if (const auto& now = model_.evidenceLoading(); now && now->id == id)
                     model_.setEvidenceLoading(EvidenceProgress{id, fraction});
             }},
        [work = work_, camera = ride->cameraRide(), bike](std::stop_token stop, const Progress& progress) {
            EngineProgress relay([&progress](double fraction) { progress(fraction); });
            return work.read(*camera, bike, stop, Progress([&relay](double f) { relay.send(f); }));
        },
        [this, id, project,
         done = std::move(done)](TaskOutcome<std::shared_ptr<const EngineEvidence>> outcome) {
            // A failed read is not shown: the Engine tab keeps what it has.
            auto evidence = outcome.value ? *outcome.value : nullptr;
            // Checked before the model is touched: reset() has cleared these fields, and a read of
            // the new project may be using them by now.
            if (project != project_) return done(nullptr);
            if (evidence) model_.setEngineEvidence(RideEvidence{id, evidence});
            if (const auto& now = model_.evidenceLoading(); now && now->id == id)
                model_.setEvidenceLoading(std::nullopt);
            done(std::move(evidence));
        });
}

// Asks the ride's retuning to stop and forgets it. Tracking already under way runs to its end, but
// its reading is then dropped.
void EngineJobs::stopRetune(const UUID& ride) {
    if (const auto found = retunes_.find(ride); found != retunes_.end()) {
        found->second.request_stop();
        retunes_.erase(found);
    }
}

// Tracks a ride's evidence with other tuning, in two steps: evidence() fetches it, then a task
// tracks it. A newer call for the same ride stops the older one, so the last tuning asked for wins
// whichever task ends first.
void EngineJobs::retune(const UUID& id, const EngineProfile& bike, const EngineTuning& tuning,
                        std::function<void()> done) {
    stopRetune(id);
    const std::stop_token caller = retunes_[id].get_token();
    // Shared because the reply with the evidence and the reply with the reading both need it. A
    // missing `done` becomes one that does nothing, which spares every path a test.
    auto finished = std::make_shared<std::function<void()>>(done ? std::move(done) : [] {});
    // The evidence may arrive after this object is gone; the pointer then reads as null.
    QPointer<EngineJobs> self(this);
    evidence(id, bike,
             [self, id, bike, tuning, caller, finished](std::shared_ptr<const EngineEvidence> evidence) {
                 // Evidence that does not cover the bike would be tracked outside its scored band.
                 if (!self || !evidence || caller.stop_requested() || !evidence->covers(bike))
                     return (*finished)();
                 const RideItem* ride = self->model_.item(id);
                 if (!ride) return (*finished)();
                 // The new reading names the files the old one did, or the ride's files
                 // as they are now, so it still belongs to the ride when read back.
                 const auto clip = ride->engine() && ride->engine()->clip
                                       ? ride->engine()->clip
                                       : std::optional(RideEngine::clip(*ride->cameraRide()));
                 const uint64_t project = self->project_;
                 EngineJobs* jobs = self.data();
                 runTask(
                     jobs,
                     [track = jobs->work_.track, evidence, bike, tuning] {
                         return std::make_shared<EngineAnalysis>(track(*evidence, bike, tuning));
                     },
                     [jobs, id, clip, caller, project,
                      finished](TaskOutcome<std::shared_ptr<EngineAnalysis>> outcome) {
                         RideItem* ride = jobs->model_.item(id);
                         // All of this may have changed while the task ran: the ride removed, the
                         // retuning stopped or replaced, the project closed. The reading is then
                         // dropped, but `finished` is still called.
                         if (outcome.value && ride && !caller.stop_requested() && project == jobs->project_) {
                             auto reading = std::move(*outcome.value);
                             reading->clip = clip;
                             ride->setEngine(std::move(reading));
                             jobs->save(*ride);
                         }
                         // A newer retuning may have put its own source under this id. Equal
                         // tokens share one stop state, so the entry is erased only if this call
                         // made it.
                         if (const auto latest = jobs->retunes_.find(id);
                             latest != jobs->retunes_.end() && latest->second.get_token() == caller)
                             jobs->retunes_.erase(latest);
                         (*finished)();
                     });
             });
}

// Queues the ride's reading for writing and returns without waiting for the disk. Nothing is
// queued while the project has no file or the ride no reading.
void EngineJobs::save(const RideItem& ride, const std::optional<QString>& readFrom) {
    const auto file = model_.engineFile(ride);
    if (!file || !ride.engine()) return;
    // `readFrom` is a project file, not a reading file: the reading's name under that project is
    // worked out by the same rules as its name under this one.
    const QString earlier = readFrom ? model_.engineFile(ride, readFrom).value_or(QString()) : QString();
    {
        const std::lock_guard lock(writes_->lock);
        // The entry shares the reading and not the ride, so the write does not need the ride to
        // stay.
        writes_->waiting.push_back({*file, earlier, ride.engine()});
        if (writes_->writing) return; // the running task takes it in turn
        writes_->writing = true;
    }
    // Queued outright rather than as a task of ours: a write asked for runs
    // even when the model goes first (quitting right after a save).
    queueTask(TaskPool::quick,
              [self = this, writes = writes_, channel = ReplyChannel(this), project = project_] {
                  // The lock is held just long enough to take an entry, so save() does not wait on
                  // a write under way.
                  for (;;) {
                      ReadingWrites::Write next;
                      {
                          const std::lock_guard lock(writes->lock);
                          if (writes->waiting.empty()) {
                              // Cleared under the same lock that found the queue empty. Otherwise
                              // save() could add an entry in between, still see a running task,
                              // and leave that entry unwritten.
                              writes->writing = false;
                              return;
                          }
                          next = std::move(writes->waiting.front());
                          writes->waiting.pop_front();
                      }
                      // No failure may leave the loop: the task would end with `writing` still
                      // true, and later saves would wait for a task that is gone.
                      try {
                          writeReading(next.file, next.readFrom, *next.reading);
                      } catch (...) {
                          const QString text =
                              QStringLiteral("Couldn't save the engine reading: ") +
                              QString::fromStdString(describe(std::current_exception()).value_or("failed"));
                          // Runs only while the model's engine work lives.
                          channel.post([self, project, text] {
                              if (project == self->project_)
                                  self->model_.setErrorMessage(text, ErrorHeading::save);
                          });
                      }
                  }
              });
}

// The model's engine commands.

EngineJobs& AppModel::engineWork() {
    // Made on first use; the model is its QObject parent and deletes it.
    if (!engineJobs_) engineJobs_ = new EngineJobs(*this);
    return *engineJobs_;
}

// The project's bike comes first when the settings have none with its id. When they do, the
// settings' version is the one listed.
std::vector<EngineProfile> AppModel::bikeChoices() const {
    std::vector<EngineProfile> bikes = settings_->bikes();
    if (engine_.projectBike && std::none_of(bikes.begin(), bikes.end(), [&](const EngineProfile& bike) {
            return bike.id == engine_.projectBike->id;
        }))
        bikes.insert(bikes.begin(), *engine_.projectBike);
    return bikes;
}

void AppModel::askToAnalyzeEngine(const QList<RideItem*>& rides) {
    if (rides.isEmpty()) return;
    EngineSheetRequest request;
    for (const RideItem* ride : rides)
        request.rides.push_back(ride->id());
    setEngineSheet(std::move(request));
}

// Rides already queued keep the bike they were queued with, even if this call names another.
// Repeated ids are added once and unknown ones are skipped.
void AppModel::analyzeEngine(const std::vector<UUID>& rides, const EngineProfile& bike) {
    setProjectBike(bike);
    std::vector<EngineJob> jobs = engine_.engineJobs;
    for (const UUID& id : rides) {
        if (std::any_of(jobs.begin(), jobs.end(), [&](const EngineJob& job) { return job.id == id; }))
            continue;
        if (const RideItem* ride = item(id))
            jobs.push_back({id, QString::fromStdString(ride->ride()->name()), bike, 0});
    }
    setEngineJobs(std::move(jobs));
    // Follows the filling of the queue, since a worker that finds it empty ends at once.
    engineWork().start();
}

QString AppModel::saveBike(const EngineProfile& bike) {
    QString refused = settings_->saveBike(bike);
    // An empty text means the bike was saved. The project holds its own copy, which has to follow
    // the change; a refused bike leaves it as it was.
    if (refused.isEmpty() && engine_.projectBike && engine_.projectBike->id == bike.id) setProjectBike(bike);
    return refused;
}

void AppModel::stopEngine() {
    engineWork().stop();
}

void AppModel::saveEngine(const RideItem& ride, const std::optional<Path>& readFrom) {
    engineWork().save(ride, readFrom);
}

void AppModel::saveEngineReadings(const std::optional<Path>& readFrom) {
    for (const RideItem* ride : media_.rides)
        if (ride->engine()) saveEngine(*ride, readFrom);
}

void AppModel::evidence(const RideItem& ride, const EngineProfile& bike,
                        std::function<void(std::shared_ptr<const EngineEvidence>)> done) {
    engineWork().evidence(ride.id(), bike, std::move(done));
}

void AppModel::retune(const RideItem& ride, const EngineProfile& bike, const EngineTuning& tuning,
                      std::function<void()> done) {
    engineWork().retune(ride.id(), bike, tuning, std::move(done));
}

void AppModel::stopRetune(const RideItem& ride) {
    engineWork().stopRetune(ride.id());
}

// The one name a ride's reading goes by now. Two rides that both start with clip.mp4 get
// "clip-<tag>.engine.json" each, while a ride alone with that base gets "clip.engine.json". The
// answer can therefore change as rides are added or removed.
std::optional<Path> AppModel::engineFile(const RideItem& ride, const std::optional<Path>& project) const {
    const auto files = engineFiles(ride, project);
    if (files.isEmpty()) return std::nullopt;
    const QString base =
        EngineFileName::base(*ride.cameraRide(), QString::fromStdString(ride.ride()->name()));
    const bool shared = std::any_of(media_.rides.begin(), media_.rides.end(), [&](const RideItem* other) {
        return other != &ride && EngineFileName::base(*other->cameraRide(),
                                                      QString::fromStdString(other->ride()->name())) == base;
    });
    return shared ? files.front() : files.back();
}

// Both names the reading could have, in the analysis folder of the given project or else of the
// open one. The list is empty when there is no project file at all.
PathList AppModel::engineFiles(const RideItem& ride, const std::optional<Path>& project) const {
    const std::optional<Path>& file = project ? project : projectURL();
    if (!file) return {};
    const QString name = QString::fromStdString(ride.ride()->name());
    const QString folder = settings_->projectFolder(*file) + QStringLiteral("/analysis/");
    PathList files;
    for (const QString& file : EngineFileName::candidates(EngineFileName::base(*ride.cameraRide(), name),
                                                          EngineFileName::tag(*ride.cameraRide(), name)))
        files << folder + file;
    return files;
}

} // namespace vexa::app
