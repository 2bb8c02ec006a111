#include "app/Core/AppModel.h"
#include "app/Core/EngineJobs.h"
#include "app/Core/ItemText.h"
#include "app/Core/Job.h"
#include "app/Core/MediaLoading.h"
#include "app/Core/StoredReadings.h"
#include "app/Core/Task.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <map>

namespace vexa::app {

// The state of one open while it runs. Results are kept by document position
// and applied in document order, however the reads finish.
struct AppModel::Restore {
    uint64_t generation = 0;
    ProjectDocument document;
    std::optional<Path> url;
    Done done;
    // The saved state kept when the file does not hold the document.
    std::optional<SavedState> onDisk;
    uint64_t revisionAtStart = 0;
    std::vector<Loaded<std::shared_ptr<const Ride>>> rides;
    size_t ridesRead = 0; // in document order, one at a time
    size_t ridesApplied = 0;
    // Rides are listed in batches (see applyRestoredRides).
    size_t ridesListed = 0;
    bool loadedUnlisted = false;
    bool listingDue = false;
    QElapsedTimer sinceListed;
    bool settingsRestored = false;
    std::vector<Loaded<std::shared_ptr<const Photo>>> photos;
    bool photosArrived = false;
    std::map<int64_t, UUID> activityAt; // document position → item or stand-in id
    std::map<int64_t, UUID> rideAt;
    std::map<int64_t, UUID> photoAt;
    QStringList failedActivities, failedRides, failedPhotos, failedSong;
    QString unreadableReadings; // what is said of reading files that could not be read
};

namespace {

QString lastComponent(const std::string& path) {
    return fileName(std::filesystem::path(path));
}

std::optional<UUID> lookup(const std::map<int64_t, UUID>& map, const std::optional<int64_t>& position) {
    if (!position) return std::nullopt;
    const auto found = map.find(*position);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error) && !error;
}

} // namespace

void AppModel::beginGeneration() {
    ++generation_;
    generationStop_.request_stop();
    generationStop_ = std::stop_source();
    // Counters belong to the work of the generation that just ended.
    setImporting(0);
    setAligning(0);
    setMusicLoading(false);
}

void AppModel::setOpening(bool opening) {
    if (openProject_.setOpening(opening)) emit openingChanged();
}

void AppModel::runWaitingForOpen() {
    for (Done& run : openProject_.takeWaiting())
        run();
}

void AppModel::stopTasks() {
    if (Job* copy = copyJob()) copy->cancel();
    if (engineJobs_) engineJobs_->cancelReading();
    posts_->cancelRenders();
}

void AppModel::shutdown() {
    posts_->flush();
    beginGeneration();
    stopTasks();
}

void AppModel::open(ProjectDocument document, std::optional<Path> url, Done done,
                    std::optional<SavedState> onDisk) {
    const OpenProject::OwnStep own(openProject_);
    posts_->flush();
    beginGeneration();
    engineWork().reset();
    setOpening(true);
    openProject_.startEdited(onDisk.has_value());
    clearMedia();
    auto restore = std::make_shared<Restore>();
    restore->revisionAtStart = revision_;
    restore->onDisk = std::move(onDisk);
    restore->generation = generation_;
    restore->document = std::move(document);
    restore->url = std::move(url);
    restore->done = std::move(done);
    restoreActivities(restore);
}

void AppModel::restoreActivities(std::shared_ptr<Restore> restore) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : restore->document.activities)
        files.push_back(entry.url());
    loadActivities(
        this, files, generationStop_.get_token(),
        [this, restore, files](std::optional<LoadedActivities> read) {
            if (generation_ != restore->generation) return endRestore(restore);
            const OpenProject::OwnStep own(openProject_);
            const LoadedActivities loaded = std::move(read).value_or(LoadedActivities(files.size()));
            const auto& entries = restore->document.activities;
            for (size_t k = 0; k < entries.size(); ++k) {
                const auto position = static_cast<int64_t>(k);
                if (loaded[k].value) {
                    auto* item =
                        new ActivityItem(files[k], loaded[k].value, entries[k].timeShift.value_or(0), this);
                    media_.activities.append(item);
                    restore->activityAt[position] = item->id();
                } else {
                    const UUID standIn = UUID::random();
                    unloaded_.activities.push_back({standIn, position, entries[k]});
                    restore->activityAt[position] = standIn;
                    restore->failedActivities << lastComponent(entries[k].path);
                }
            }
            if (std::any_of(loaded.begin(), loaded.end(), [](const auto& one) { return bool(one.value); }))
                emit activitiesChanged();
            restoreMedia(restore);
        });
}

void AppModel::restoreMedia(std::shared_ptr<Restore> restore) {
    const auto& rides = restore->document.rides;
    restore->rides.resize(rides.size());
    setImporting(status_.importing + static_cast<int64_t>(rides.size()));
    restoreNextRide(restore);
    // Where each photo is, a bookmark resolved for each, is found by the worker:
    // ten thousand photos were a pass over the list that held the window. The
    // reply below holds the document until the work is over, and nothing
    // changes it while the open runs.
    using Photos = std::vector<Loaded<std::shared_ptr<const Photo>>>;
    runTask(
        this,
        [entries = &restore->document.photos] {
            Photos loaded;
            loaded.reserve(entries->size());
            for (const auto& entry : *entries)
                loaded.push_back(loadPhoto(entry.url()));
            return loaded;
        },
        [this, restore, count = restore->document.photos.size()](TaskOutcome<Photos> outcome) {
            if (generation_ != restore->generation) return endRestore(restore);
            const OpenProject::OwnStep own(openProject_);
            restore->photos = outcome.value.value_or(Photos(count));
            restore->photosArrived = true;
            applyRestoredRides(restore);
        });
}

// Rides are read one at a time: many rides on one memory card read side by
// side would only make the card seek.
void AppModel::restoreNextRide(std::shared_ptr<Restore> restore) {
    const size_t p = restore->ridesRead;
    if (p == restore->document.rides.size()) return applyRestoredRides(restore);
    const auto& entry = restore->document.rides[p];
    std::optional<std::filesystem::path> gpx;
    if (entry.gpx) gpx = std::filesystem::path(*entry.gpx);
    runTask(
        this, {.stop = generationStop_.get_token()},
        [chapters = entry.urls(), gpx, offset = entry.gpxOffset](std::stop_token stop) {
            if (chapters.empty()) return Loaded<std::shared_ptr<const Ride>>{};
            return loadRide(chapters, gpx, offset, stop);
        },
        [this, restore, p](TaskOutcome<Loaded<std::shared_ptr<const Ride>>> outcome) {
            if (generation_ != restore->generation) return endRestore(restore);
            const OpenProject::OwnStep own(openProject_);
            restore->rides[p] = loadedFrom(std::move(outcome));
            restore->ridesRead = p + 1;
            applyRestoredRides(restore);
            restoreNextRide(restore);
        });
}

void AppModel::endRestore(const std::shared_ptr<Restore>& restore) {
    if (restore->done) std::exchange(restore->done, nullptr)();
}

void AppModel::applyRestoredRides(const std::shared_ptr<Restore>& restore) {
    const auto& entries = restore->document.rides;
    const UnitSystem units = restore->document.overlay.units;
    while (restore->ridesApplied < restore->ridesRead) {
        const size_t p = restore->ridesApplied++;
        const auto position = static_cast<int64_t>(p);
        const auto& entry = entries[p];
        const std::optional<UUID> activityID = lookup(restore->activityAt, entry.activity);
        auto& loaded = restore->rides[p];
        if (!loaded.value) {
            const UUID standIn = UUID::random();
            unloaded_.rides.push_back({standIn, position, entry, activityID});
            restore->rideAt[position] = standIn;
            restore->failedRides << (entry.paths.empty() ? QStringLiteral("ride %1").arg(p + 1)
                                                         : lastComponent(entry.paths.front()));
            continue;
        }
        auto* ride = rideFromEntry(new RideItem(std::move(loaded.value), this), entry, activityID, units);
        media_.rides.append(ride);
        restore->loadedUnlisted = true;
        restore->rideAt[position] = ride->id();
        startPosterFrame(ride);
    }
    // Every listing has the views go through all the rides, so rides that come
    // within a tenth of a second of the last listing wait for the next: one
    // listing a ride took a project of a thousand small rides minutes to open.
    constexpr qint64 listingGap = 100;
    const size_t waiting = restore->ridesApplied - restore->ridesListed;
    const qint64 sinceListed = restore->sinceListed.isValid() ? restore->sinceListed.elapsed() : listingGap;
    if (waiting > 0 && (restore->ridesApplied == entries.size() || sinceListed >= listingGap)) {
        restore->ridesListed = restore->ridesApplied;
        restore->sinceListed.start();
        if (std::exchange(restore->loadedUnlisted, false)) emit ridesChanged();
        setImporting(status_.importing - static_cast<int64_t>(waiting));
    } else if (waiting > 0 && !restore->listingDue) {
        restore->listingDue = true;
        QTimer::singleShot(listingGap - sinceListed, this, [this, restore] {
            restore->listingDue = false;
            const OpenProject::OwnStep own(openProject_);
            if (generation_ == restore->generation) applyRestoredRides(restore);
        });
    }
    if (restore->ridesApplied == entries.size() && restore->photosArrived && !restore->settingsRestored) {
        restore->settingsRestored = true;
        // The last listing of hundreds of rides is a turn's work for the window;
        // the photos come in the next, and the settings, and the editor of the
        // ride they select, in the one after. A timer, not a call posted at
        // once: posted calls are all delivered in one go, with no paint or
        // timer between them.
        QTimer::singleShot(1, this, [this, restore] {
            if (generation_ != restore->generation) return endRestore(restore);
            const OpenProject::OwnStep own(openProject_);
            restorePhotos(restore);
            QTimer::singleShot(1, this, [this, restore] {
                if (generation_ != restore->generation) return endRestore(restore);
                const OpenProject::OwnStep own(openProject_);
                restoreSettings(restore);
            });
        });
    }
}

RideItem* AppModel::rideFromEntry(RideItem* ride, const ProjectDocument::RideEntry& entry,
                                  const std::optional<UUID>& activityID, UnitSystem units) {
    // A stored start after the end is no In–Out range: the ride keeps its whole length.
    if (entry.clipStart && entry.clipEnd && *entry.clipStart <= *entry.clipEnd) {
        ride->setClip({*entry.clipStart, *entry.clipEnd});
    }
    if (entry.framings) ride->setFramings(*entry.framings);
    if (entry.adjust) ride->setAdjust(*entry.adjust);
    ride->setClockCorrection(entry.clockCorrection.value_or(0));
    if (activityID && entry.alignment) {
        if (const ActivityItem* activity = this->activity(activityID)) {
            ride->apply(DataLink{*activityID, *entry.alignment}, activity->activity(), units);
        } else {
            unloaded_.links[ride->id()] = {*activityID, *entry.alignment};
        }
    }
    return ride;
}

void AppModel::restorePhotos(const std::shared_ptr<Restore>& restore) {
    const ProjectDocument& document = restore->document;
    for (size_t q = 0; q < document.photos.size(); ++q) {
        const auto position = static_cast<int64_t>(q);
        const auto& entry = document.photos[q];
        auto& loaded = restore->photos[q];
        if (!loaded.value) {
            const UUID standIn = UUID::random();
            unloaded_.photos.push_back({standIn, position, entry});
            restore->photoAt[position] = standIn;
            restore->failedPhotos << lastComponent(entry.path);
            continue;
        }
        auto* photo = new PhotoItem(std::move(loaded.value), this);
        if (entry.duration) photo->setDuration(*entry.duration);
        if (entry.slowZoom) photo->setSlowZoom(*entry.slowZoom);
        if (entry.framings) photo->setFramings(*entry.framings);
        if (entry.adjust) photo->setAdjust(*entry.adjust);
        media_.photos.append(photo);
        restore->photoAt[position] = photo->id();
    }

    // One notice for the whole list, so a sidebar rebuilds once for hundreds of photos.
    if (!document.photos.empty()) emit photosChanged();
}

void AppModel::restoreSettings(std::shared_ptr<Restore> restore) {
    const ProjectDocument& document = restore->document;
    std::vector<TimelineClip> timeline;
    for (const auto& entry : document.timeline) {
        const FramingSet framings = entry.framings.value_or(FramingSet{});
        if (entry.photo) {
            if (auto source = lookup(restore->photoAt, entry.photo)) {
                timeline.push_back({UUID::random(), *source, 0, entry.end - entry.start, framings,
                                    entry.slowZoom.value_or(true), entry.transition, entry.stored});
            }
        } else if (auto source = lookup(restore->rideAt, entry.ride)) {
            timeline.push_back({UUID::random(), *source, entry.start, entry.end, framings, true,
                                entry.transition, entry.stored});
        }
    }
    setTimeline(std::move(timeline));
    setSelectedClipID(montage_.timeline.empty() ? std::nullopt
                                                : std::optional<UUID>(montage_.timeline.front().id));
    setSelectedRideID(media_.rides.isEmpty() ? std::nullopt
                                             : std::optional<UUID>(media_.rides.front()->id()));

    if (const auto& compare = document.compare) {
        setCompareAID(lookup(restore->rideAt, compare->a));
        setCompareBID(lookup(restore->rideAt, compare->b));
        setCompareMode(compare->mode);
        if (compare->names.size() == 2) {
            setNameA(QString::fromStdString(compare->names[0]));
            setNameB(QString::fromStdString(compare->names[1]));
        }
        setCompareSync(compare->sync.value_or(RideAlignment::Method::gps));
        setCompareMarks(compare->marks.value_or(std::vector<SyncMark>{}));
        if (compare->framings && compare->framings->size() == 2) setCompareFramings(*compare->framings);
        if (compare->layout) {
            if (auto layout = layoutChoice(QString::fromStdString(*compare->layout)))
                setCompareLayout(*layout);
        }
        setCompareMarking(compareMarks().empty());
    }

    setOverlay(document.overlay);
    setLook(document.look.value_or(ImageAdjustments()));
    setPresetID(document.presetID);
    setDefaultTransition(document.transition);
    setStartFade(document.startFade.value_or(0));
    setEndFade(document.endFade.value_or(0));
    setMontageMetrics(document.metrics);
    setProjectBike(document.bike);

    setMusic(std::optional<MusicBed>());
    if (!document.music) {
        setMusicSettings(MusicSettings());
        restoreEngineReadings(restore);
        return;
    }
    const auto& entry = *document.music;
    setMusicSettings(entry.settings);
    const std::filesystem::path song = entry.url();
    if (!fileExists(song)) {
        unloaded_.music = entry;
        restore->failedSong << lastComponent(entry.path);
        restoreEngineReadings(restore);
        return;
    }
    loadMusicBed(
        pathText(song), true,
        [restore, entry](AppModel* model, std::optional<QString> error) {
            if (model->generation_ != restore->generation) return model->endRestore(restore);
            const OpenProject::OwnStep own(model->openProject_);
            // A song that is there but does not load is named with the other files.
            if (error) {
                model->unloaded_.music = entry;
                restore->failedSong << lastComponent(entry.path);
            }
            model->restoreEngineReadings(restore);
        },
        true);
}

void AppModel::restoreEngineReadings(std::shared_ptr<Restore> restore) {
    setProjectURL(restore->url);
    std::vector<StoredReadings::Files> rides;
    for (const RideItem* ride : media_.rides) {
        StoredReadings::Files files{ride->id(), ride->cameraRide(), {}};
        for (const Path& file : engineFiles(*ride))
            files.names.push_back(filePath(file));
        if (!files.names.empty()) rides.push_back(std::move(files));
    }
    runTask(
        this, [read = readingsReader_, rides] { return read(rides); },
        [this, restore](TaskOutcome<StoredReadings> outcome) {
            if (generation_ != restore->generation) return endRestore(restore);
            const OpenProject::OwnStep own(openProject_);
            const StoredReadings readings = outcome.value.value_or(StoredReadings());
            for (const auto& [id, analysis] : readings.found) {
                if (RideItem* ride = item(id)) ride->setEngine(analysis);
            }
            restore->unreadableReadings = readings.notice();
            // The open ends in a turn of its own: a read that finds nothing
            // answers at once, and its answer, posted, would otherwise run in
            // one go with the settings' turn.
            QTimer::singleShot(1, this, [this, restore] {
                if (generation_ != restore->generation) return endRestore(restore);
                const OpenProject::OwnStep own(openProject_);
                finishRestore(restore);
            });
        });
}

void AppModel::finishRestore(const std::shared_ptr<Restore>& restore) {
    const bool editedMeanwhile = openProject_.edited();
    // Everything is in place: from here the document may be built and saved.
    setOpening(false);
    std::optional<QDateTime> modified;
    if (restore->url) {
        const QFileInfo file(*restore->url);
        if (file.exists()) modified = file.lastModified().toUTC();
    }
    if (!unloaded_.isEmpty()) emit unloadedChanged();
    // After the last change the open makes: what it leaves is what is saved,
    // unless the file holds something else. An edit made while it opened
    // leaves the document read as the saved one, so the edit tells.
    if (restore->onDisk) {
        setSavedSignature(restore->onDisk->savedSignature);
        setSavedAt(restore->onDisk->savedAt);
    } else if (editedMeanwhile) {
        markSaved(modified, DocumentSignature{restore->revisionAtStart,
                                              std::make_shared<const ProjectDocument>(
                                                  withoutBookmarks(std::move(restore->document))),
                                              nullptr});
    } else {
        markSaved(modified);
    }
    const QStringList failed =
        restore->failedActivities + restore->failedRides + restore->failedPhotos + restore->failedSong;
    QStringList notices;
    if (!failed.isEmpty())
        notices << QStringLiteral("Couldn't open ") + joinedFirst(failed, QStringLiteral(", ")) +
                       QStringLiteral(". Is the SD card or drive connected?");
    if (!restore->unreadableReadings.isEmpty()) notices << restore->unreadableReadings;
    if (!notices.isEmpty())
        setErrorMessage(notices.join(QLatin1Char(' ')),
                        failed.isEmpty() ? ErrorHeading::read : ErrorHeading::open);
    // The document read is as large as the project: a worker lets go of it,
    // and of the places of its photos, once nothing of the open reads them.
    runTask(
        this,
        [document = std::move(restore->document), photoAt = std::move(restore->photoAt)]() mutable {
            document = {};
            photoAt.clear();
        },
        [](TaskOutcome<void>) {});
    endRestore(restore);
    runWaitingForOpen();
}

} // namespace vexa::app
