#include "app/Core/EngineJobs.h"

#include "Core/ErrorText.h"
#include "Engine/BikeFile.h"
#include "Engine/EngineTracking.h"
#include "RideData/RideEngine.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/Background.h"
#include "app/Core/EngineFileName.h"
#include "app/Core/EngineProgress.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>

namespace vexa::app {
namespace {

QString rideName(const RideItem& ride) {
    return QString::fromStdString(ride.ride()->name());
}

// Carries a progress value from any thread to `apply` on the main thread while `owner` lives.
template <class Apply> std::function<void(double)> toMainThread(QObject* owner, Apply apply) {
    QPointer<QObject> guard(owner);
    return [guard, apply](double fraction) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, apply, fraction] {
                if (guard) apply(fraction);
            },
            Qt::QueuedConnection);
    };
}

void writeReading(const QString& file, const EngineAnalysis& reading) {
    AppSettings::prepare(QFileInfo(file).absolutePath());
    const std::string bytes = reading.encoded();
    QSaveFile output(file);
    if (!output.open(QIODevice::WriteOnly)) throw std::runtime_error(output.errorString().toStdString());
    if (output.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !output.commit())
        throw std::runtime_error(output.errorString().toStdString());
}

} // namespace

EngineJobs::Work EngineJobs::libraryWork() {
    return {[](const Ride& ride, const EngineProfile& bike, std::stop_token stop, const Progress& progress) {
                return RideEngine::readEvidence(ride, bike, true, std::move(stop), progress);
            },
            [](const EngineEvidence& evidence, const EngineProfile& bike, const EngineTuning& tuning) {
                return EngineTracking::track(evidence, bike, tuning);
            }};
}

EngineJobs::EngineJobs(AppModel& model) : QObject(&model), model_(model), work_(libraryWork()) {
    writer_.setMaxThreadCount(1);
}

EngineJobs::~EngineJobs() {
    projectStop_.request_stop();
    writer_.waitForDone();
}

void EngineJobs::start() {
    if (model_.engineTask()) return;
    auto task = std::make_shared<CancellableTask>();
    model_.setEngineTask(task);
    next(++generation_, task);
}

void EngineJobs::stop() {
    ++generation_;
    if (const TaskHandle& task = model_.engineTask()) task->cancel();
    model_.setEngineTask(nullptr);
    model_.setEngineJobs({});
}

void EngineJobs::reset() {
    stop();
    ++project_;
    projectStop_.request_stop();
    projectStop_ = std::stop_source();
    model_.setEngineEvidence(std::nullopt);
    model_.setEvidenceLoading(std::nullopt);
}

void EngineJobs::next(uint64_t generation, const TaskHandle& task) {
    if (generation != generation_) return;
    if (model_.engineJobs().empty() || task->isCancelled()) {
        model_.setEngineTask(nullptr);
        return;
    }
    const EngineJob job = model_.engineJobs().front();
    run(job, task, [this, generation, task, id = job.id] {
        // A stopped worker leaves the queue and the handle to the newer one.
        if (generation != generation_) return;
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

void EngineJobs::run(const EngineJob& job, const TaskHandle& task, std::function<void()> done) {
    const RideItem* ride = model_.item(job.id);
    if (!ride || !BikeFile::isUsable(job.bike)) {
        if (ride)
            model_.setErrorMessage(QStringLiteral("Couldn't read the engine sound of ") + rideName(*ride) +
                                   QStringLiteral(": the bike's RPM range or cylinders are not usable"));
        QTimer::singleShot(0, this, std::move(done));
        return;
    }
    const std::shared_ptr<const Ride> camera = ride->cameraRide();
    const EngineTuning tuning = ride->engine() ? ride->engine()->tuning : EngineTuning();
    const uint64_t generation = generation_;
    auto progress = std::make_shared<EngineProgress>(
        toMainThread(this, [this, generation, id = job.id](double f) { setJobProgress(generation, id, f); }));
    struct Outcome {
        std::shared_ptr<const EngineEvidence> evidence;
        std::shared_ptr<EngineAnalysis> reading;
        std::exception_ptr error;
    };
    runInBackground(
        this,
        [work = work_, camera, bike = job.bike, tuning, stop = task->token(), progress]() -> Outcome {
            try {
                auto evidence = work.read(*camera, bike, stop,
                                          Progress([progress](double f) { progress->send(f * 0.95); }));
                throwIfStopped(stop);
                auto reading = std::make_shared<EngineAnalysis>(work.track(*evidence, bike, tuning));
                reading->clip = RideEngine::clip(*camera);
                return {std::move(evidence), std::move(reading), nullptr};
            } catch (...) {
                return {nullptr, nullptr, std::current_exception()};
            }
        },
        [job, task, generation, done = std::move(done)](EngineJobs* self, Outcome outcome) {
            // Whatever a stopped reading brings back is dropped unseen.
            if (task->isCancelled() || generation != self->generation_) return;
            self->finishJob(job, std::move(outcome.evidence), std::move(outcome.reading), outcome.error);
            done();
        });
}

void EngineJobs::finishJob(const EngineJob& job, std::shared_ptr<const EngineEvidence> evidence,
                           std::shared_ptr<EngineAnalysis> reading, std::exception_ptr error) {
    RideItem* ride = model_.item(job.id);
    if (!ride) return;
    if (error) {
        if (const auto text = describe(error))
            model_.setErrorMessage(QStringLiteral("Couldn't read the engine sound of ") + rideName(*ride) +
                                   QStringLiteral(": ") + QString::fromStdString(*text));
        return;
    }
    ride->setEngine(std::move(reading));
    model_.setEngineEvidence(RideEvidence{job.id, std::move(evidence)});
    save(*ride);
    std::set<DataLaneKind> lanes = model_.visibleLanes();
    lanes.insert({DataLaneKind::rpm, DataLaneKind::gear});
    model_.setVisibleLanes(std::move(lanes));
    model_.showToast(QStringLiteral("Read the engine sound of ") + rideName(*ride));
}

void EngineJobs::evidence(const UUID& id, const EngineProfile& bike, EvidenceDone done) {
    if (const auto& cached = model_.engineEvidence();
        cached && cached->id == id && cached->evidence && cached->evidence->covers(bike)) {
        done(cached->evidence);
        return;
    }
    const RideItem* ride = model_.item(id);
    const auto& loading = model_.evidenceLoading();
    if (!ride || (loading && loading->id == id) || !BikeFile::isUsable(bike)) {
        done(nullptr);
        return;
    }
    model_.setEvidenceLoading(EvidenceProgress{id, 0});
    auto progress = std::make_shared<EngineProgress>(toMainThread(this, [this, id](double f) {
        if (const auto& now = model_.evidenceLoading(); now && now->id == id)
            model_.setEvidenceLoading(EvidenceProgress{id, f});
    }));
    const uint64_t project = project_;
    runInBackground(
        this,
        [work = work_, camera = ride->cameraRide(), bike, stop = projectStop_.get_token(),
         progress]() -> std::shared_ptr<const EngineEvidence> {
            try {
                return work.read(*camera, bike, stop, Progress([progress](double f) { progress->send(f); }));
            } catch (...) {
                return nullptr; // Not shown: the Engine tab keeps what it has.
            }
        },
        [id, project, done = std::move(done)](EngineJobs* self,
                                              std::shared_ptr<const EngineEvidence> evidence) {
            if (project != self->project_) return done(nullptr);
            if (evidence) self->model_.setEngineEvidence(RideEvidence{id, evidence});
            if (const auto& now = self->model_.evidenceLoading(); now && now->id == id)
                self->model_.setEvidenceLoading(std::nullopt);
            done(std::move(evidence));
        });
}

void EngineJobs::retune(const UUID& id, const EngineProfile& bike, const EngineTuning& tuning,
                        std::stop_token caller, std::function<void()> done) {
    auto finished = std::make_shared<std::function<void()>>(done ? std::move(done) : [] {});
    QPointer<EngineJobs> self(this);
    evidence(
        id, bike, [self, id, bike, tuning, caller, finished](std::shared_ptr<const EngineEvidence> evidence) {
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
            runInBackground(
                self.data(),
                [track = self->work_.track, evidence, bike, tuning]() -> std::shared_ptr<EngineAnalysis> {
                    try {
                        return std::make_shared<EngineAnalysis>(track(*evidence, bike, tuning));
                    } catch (...) {
                        return nullptr;
                    }
                },
                [id, clip, caller, project, finished](EngineJobs* jobs,
                                                      std::shared_ptr<EngineAnalysis> reading) {
                    RideItem* ride = jobs->model_.item(id);
                    if (reading && ride && !caller.stop_requested() && project == jobs->project_) {
                        reading->clip = clip;
                        ride->setEngine(std::move(reading));
                        jobs->save(*ride);
                    }
                    (*finished)();
                });
        });
}

void EngineJobs::save(const RideItem& ride) {
    const auto file = model_.engineFile(ride);
    if (!file || !ride.engine()) return;
    QPointer<EngineJobs> self(this);
    const uint64_t project = project_;
    writer_.start([self, project, file = *file, reading = ride.engine()] {
        try {
            writeReading(file, *reading);
        } catch (...) {
            const QString text =
                QString::fromStdString(describe(std::current_exception()).value_or("failed"));
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, project, text] {
                    if (self && project == self->project_)
                        self->model_.setErrorMessage(QStringLiteral("Couldn't save the engine reading: ") +
                                                     text);
                },
                Qt::QueuedConnection);
        }
    });
}

void EngineJobs::waitForWrites() {
    writer_.waitForDone();
}

// The model's engine commands.

EngineJobs& AppModel::engineWork() {
    if (!engineWork_) engineWork_ = new EngineJobs(*this);
    return *engineWork_;
}

std::vector<EngineProfile> AppModel::bikeChoices() const {
    std::vector<EngineProfile> bikes = settings_->bikes();
    if (projectBike_ && std::none_of(bikes.begin(), bikes.end(),
                                     [&](const EngineProfile& bike) { return bike.id == projectBike_->id; }))
        bikes.insert(bikes.begin(), *projectBike_);
    return bikes;
}

void AppModel::askToAnalyzeEngine(const QList<RideItem*>& rides) {
    if (rides.isEmpty()) return;
    EngineSheetRequest request;
    for (const RideItem* ride : rides)
        request.rides.push_back(ride->id());
    setEngineSheet(std::move(request));
}

void AppModel::analyzeEngine(const std::vector<UUID>& rides, const EngineProfile& bike) {
    setProjectBike(bike);
    std::vector<EngineJob> jobs = engineJobs_;
    for (const UUID& id : rides) {
        if (std::any_of(jobs.begin(), jobs.end(), [&](const EngineJob& job) { return job.id == id; }))
            continue;
        if (const RideItem* ride = item(id))
            jobs.push_back({id, QString::fromStdString(ride->ride()->name()), bike, 0});
    }
    setEngineJobs(std::move(jobs));
    engineWork().start();
}

void AppModel::saveBike(const EngineProfile& bike) {
    settings_->saveBike(bike);
    if (projectBike_ && projectBike_->id == bike.id) setProjectBike(bike);
}

void AppModel::stopEngine() {
    engineWork().stop();
}

void AppModel::saveEngine(const RideItem& ride) {
    engineWork().save(ride);
}

void AppModel::saveEngineReadings() {
    for (const RideItem* ride : rides_)
        if (ride->engine()) saveEngine(*ride);
}

void AppModel::evidence(const RideItem& ride, const EngineProfile& bike,
                        std::function<void(std::shared_ptr<const EngineEvidence>)> done) {
    engineWork().evidence(ride.id(), bike, std::move(done));
}

void AppModel::retune(const RideItem& ride, const EngineProfile& bike, const EngineTuning& tuning,
                      std::stop_token caller, std::function<void()> done) {
    engineWork().retune(ride.id(), bike, tuning, std::move(caller), std::move(done));
}

std::optional<Path> AppModel::engineFile(const RideItem& ride) const {
    const auto files = engineFiles(ride);
    if (files.isEmpty()) return std::nullopt;
    const QString base =
        EngineFileName::base(*ride.cameraRide(), QString::fromStdString(ride.ride()->name()));
    const bool shared = std::any_of(rides_.begin(), rides_.end(), [&](const RideItem* other) {
        return other != &ride && EngineFileName::base(*other->cameraRide(),
                                                      QString::fromStdString(other->ride()->name())) == base;
    });
    return shared ? files.front() : files.back();
}

PathList AppModel::engineFiles(const RideItem& ride) const {
    if (!projectURL_) return {};
    const QString name = QString::fromStdString(ride.ride()->name());
    const QString folder = settings_->projectFolder(*projectURL_) + QStringLiteral("/analysis/");
    PathList files;
    for (const QString& file : EngineFileName::candidates(EngineFileName::base(*ride.cameraRide(), name),
                                                          EngineFileName::tag(*ride.cameraRide(), name)))
        files << folder + file;
    return files;
}

} // namespace vexa::app
