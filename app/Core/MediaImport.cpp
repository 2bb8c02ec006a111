/*
 * Brings files into the project as one run in a fixed order: the song, the photos, the activity
 * files, then the videos. The files are first held against the project's limits and copied where
 * needed. A shared run state then passes from callback to callback, gathering failures and
 * left-out counts for one message at the end. The project generation noted at the start is
 * compared again as results come back, so a result meant for a replaced project is not added.
 */
#include "Activity/ActivityFile.h"
#include "Core/CountCap.h"
#include "RideData/ActivityAligner.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/ListLimit.h"
#include "app/Core/MediaLoading.h"
#include "app/Core/RecentProjects.h"
#include "app/Core/Task.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace vexa::app {

namespace {

// By file name, as text in code-point order after canonical normalisation;
// equal names keep their order.
void sortByFileName(PathList& files) {
    // Each name made once: made at each comparison, the names of ten thousand
    // photos held the window up for a tenth of a second.
    std::vector<std::pair<std::string, QString>> named;
    named.reserve(size_t(files.size()));
    // Composing the names makes an é stored as one code point equal to one stored as e plus an
    // accent, and comparing UTF-8 bytes gives code-point order.
    for (QString& file : files)
        named.emplace_back(QFileInfo(file).fileName().normalized(QString::NormalizationForm_C).toStdString(),
                           std::move(file));
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    // The paths were moved out above, so each slot is filled again from the sorted pairs.
    for (qsizetype i = 0; i < files.size(); ++i)
        files[i] = std::move(named[size_t(i)].second);
}

using Chapters = std::vector<std::filesystem::path>;

// One group per recording, in the order their first files come; recordings
// already in the project are left out.
std::vector<Chapters> rideGroups(const PathList& videos, const QList<RideItem*>& rides) {
    std::vector<Chapters> groups;
    for (const QString& video : videos) {
        Chapters chapters = Ride::goproChapters(filePath(video));
        // Two chapter files of one recording that yield the same chapter list make one group.
        if (std::find(groups.begin(), groups.end(), chapters) != groups.end()) continue;
        const bool present = std::any_of(rides.begin(), rides.end(), [&](const RideItem* ride) {
            return ride->cameraRide()->urls() == chapters;
        });
        if (!present) groups.push_back(std::move(chapters));
    }
    return groups;
}

bool isVideoFile(const std::filesystem::path& path) {
    // A video is whatever the other three kinds leave over, so a file of an unknown type is read
    // as a ride too and fails there.
    return !MusicBed::isAudioFile(path) && !Photo::isPhotoFile(path) && !ActivityFile::isActivityFile(path);
}

bool isChapterOf(const Chapters& chapters, const QString& file) {
    return std::find(chapters.begin(), chapters.end(), filePath(file)) != chapters.end();
}

QString musicToast(const MusicBed& music) {
    QString text = QStringLiteral("Music: ") + QString::fromStdString(music.name());
    if (music.analysis.hasBeat()) {
        text += QStringLiteral(" · %1 BPM").arg(static_cast<long long>(std::round(music.analysis.bpm)));
    }
    return text;
}

} // namespace

// The state of one import while it runs.
struct AppModel::ImportRun {
    // The value of generation_ when the run began; a difference later means the project was
    // replaced meanwhile.
    uint64_t generation = 0;
    PathList files;
    std::vector<Chapters> groups;
    // The index of the next group to read, moved on before that group's read starts.
    size_t next = 0;
    // Guarded pointers, since a ride may be deleted while later groups are still being read.
    QList<QPointer<RideItem>> made;
    ImportLeftOut leftOut;
    Done done;
};

// Reports what was not added as one message and ends the run; a run
// overtaken by another project ends quietly.
void AppModel::endImport(const std::shared_ptr<ImportRun>& run) {
    if (generation_ == run->generation) reportLeftOut(run->leftOut);
    // Emptied before it is called, so it runs once even if the run is ended again. It also runs
    // for an overtaken run, so its caller is not left waiting.
    if (run->done) std::exchange(run->done, nullptr)();
}

void AppModel::reportLeftOut(const ImportLeftOut& leftOut) {
    if (const auto message = leftOut.message())
        setErrorMessage(*message, leftOut.anyListFull() ? ErrorHeading::importedInPart : ErrorHeading::open);
}

PathList AppModel::admitted(const PathList& files, ImportLeftOut& leftOut, bool copying) const {
    // Each file is counted as the project would hold it: one whose copy is
    // already in the project is that copy, and takes no place.
    std::map<QString, QString> heldAs;
    for (const QString& file : files) {
        std::optional<Path> copy;
        if (copying && copyHooks_.copyInProject) copy = copyHooks_.copyInProject(file);
        heldAs.emplace(file, copy.value_or(file));
    }
    std::set<QString> refused, freshPhotos, freshActivities;
    PathList photos, videos;
    for (const QString& file : files) {
        const QString& held = heldAs.at(file);
        const auto path = filePath(held);
        if (Photo::isPhotoFile(path)) {
            photos << held;
        } else if (isVideoFile(path)) {
            videos << held;
        } else if (ActivityFile::isActivityFile(path) && !hasActivityFile(held)) {
            // Activity files are read in the order given.
            freshActivities.insert(standardizedPath(held));
            // With room for 2, the third new path brings the set to 3 and is refused.
            if (freshActivities.size() > roomLeft(activityCount(), mostActivities)) {
                refused.insert(held);
                ++leftOut.activities;
            }
        }
    }
    // Photos and rides are added in file-name order.
    sortByFileName(photos);
    const QHash<QString, PhotoItem*> present = photosByPath();
    for (const QString& photo : photos) {
        const QString standardized = standardizedPath(photo);
        if (present.contains(standardized)) continue;
        freshPhotos.insert(standardized);
        if (freshPhotos.size() > roomLeft(photoCount(), mostPhotos)) {
            refused.insert(photo);
            ++leftOut.photos;
        }
    }
    sortByFileName(videos);
    // Counted in recordings, not files: rideGroups gives each recording once and leaves out those
    // the project has.
    std::size_t room = roomLeft(rideCount(), mostRides);
    for (const Chapters& group : rideGroups(videos, media_.rides)) {
        // A ride kept while its files were missing comes back in its own place.
        if (keptRide(group)) continue;
        if (room > 0) {
            --room;
            continue;
        }
        for (const QString& video : videos) {
            if (!isChapterOf(group, video)) continue;
            refused.insert(video);
            // Counts the given files, so a refused recording given as three chapters adds 3.
            ++leftOut.rides;
        }
    }
    PathList kept;
    // Filters the list as it was given, which keeps its order and the original paths; the held
    // paths serve only the lookup.
    for (const QString& file : files)
        if (!refused.contains(heldAs.at(file))) kept << file;
    return kept;
}

void AppModel::importURLs(PathList urls, bool copy, Done done, ImportLeftOut leftOut) {
    if (urls.isEmpty()) {
        // Nothing to import, but what the caller already left out must still be told.
        reportLeftOut(leftOut);
        if (done) done();
        return;
    }
    if (isOpening()) {
        // An import waits for a running open, so it lands in the opened project.
        openProject_.whenOpen([this, urls, copy, done, leftOut] { importURLs(urls, copy, done, leftOut); });
        return;
    }
    auto run = std::make_shared<ImportRun>();
    // Noted only past the wait above, so the run belongs to the project that was opened.
    run->generation = generation_;
    run->leftOut = std::move(leftOut);
    const bool copying = copy && settings_->importCopy() != ImportCopy::never && copyHooks_.needsCopy;
    // Counted before anything is copied or read.
    run->files = admitted(urls, run->leftOut, copying);
    run->done = std::move(done);
    if (run->files.isEmpty()) return endImport(run);
    if (!copying) {
        importFiles(run);
        return;
    }
    // The hook may add chapters that were not given, and they count towards the need for a copy.
    // When none needs one, the import goes on with the files as given.
    const PathList widened = copyHooks_.withChapters ? copyHooks_.withChapters(run->files) : run->files;
    const auto needing = std::count_if(widened.begin(), widened.end(), copyHooks_.needsCopy);
    if (needing == 0 || !copyHooks_.copyIntoProject) {
        importFiles(run);
        return;
    }
    // Without a project file there is no place to copy to. The files are set aside as the pending
    // import, the save sheet is asked for and this run ends, so its `done` runs before any of them
    // is imported.
    if (!projectURL()) {
        setPendingImport(widened);
        setSaveSheet(SaveSheetRequest::beforeImport(needing));
        endImport(run);
        return;
    }
    QPointer<AppModel> model(this);
    copyHooks_.copyIntoProject(widened, [model, run](std::optional<PathList> copied) {
        // The model may be gone by the time the copy ends; then nothing is left to report to.
        if (!model) return;
        // No list means that the copy did not go through, and the run ends without importing the
        // originals.
        if (model->generation_ != run->generation || !copied) return model->endImport(run);
        run->files = std::move(*copied);
        model->importFiles(run);
    });
}

void AppModel::importFiles(std::shared_ptr<ImportRun> run) {
    // Only the first audio file becomes the music; importStills passes over the others.
    const auto song = std::find_if(run->files.begin(), run->files.end(),
                                   [](const QString& file) { return MusicBed::isAudioFile(filePath(file)); });
    if (song == run->files.end()) {
        importStills(run);
        return;
    }
    loadMusicBed(*song, false,
                 [run, name = QFileInfo(*song).fileName()](AppModel* model, std::optional<QString> error) {
                     // A song that fails is noted and the import goes on with the other files.
                     if (error) run->leftOut.failures << failureLine(name, *error);
                     model->importStills(run);
                 });
}

void AppModel::importStills(std::shared_ptr<ImportRun> run) {
    // Needed here because loadMusicBed calls back without an error when the project was replaced
    // during the load.
    if (generation_ != run->generation) return endImport(run);
    PathList photos, activityFiles;
    for (const QString& file : run->files) {
        const auto path = filePath(file);
        if (MusicBed::isAudioFile(path)) continue;
        if (Photo::isPhotoFile(path)) {
            photos << file;
        } else if (ActivityFile::isActivityFile(path)) {
            activityFiles << file;
        }
    }
    // Activity files are read before the videos, so finishImport has them at hand when it links
    // the new rides.
    auto readActivities = [this, run, activityFiles](const ImportLeftOut& leftOut) {
        run->leftOut.add(leftOut);
        if (generation_ != run->generation) return endImport(run);
        readActivityFiles(activityFiles, [this, run](const ImportLeftOut& leftOut) {
            run->leftOut.add(leftOut);
            importVideos(run);
        });
    };
    readPhotos(photos, readActivities);
}

void AppModel::importVideos(std::shared_ptr<ImportRun> run) {
    if (generation_ != run->generation) return endImport(run);
    PathList videos;
    for (const QString& file : run->files)
        if (isVideoFile(filePath(file))) videos << file;
    sortByFileName(videos);
    // Grouped only now: the reads before this took time, and the project's rides may have changed
    // since the files were admitted.
    run->groups = rideGroups(videos, media_.rides);
    if (run->groups.empty()) return endImport(run);
    // Added to the count instead of setting it, as another import may be reading rides too. Each
    // group that is dealt with takes one off again.
    setImporting(status_.importing + static_cast<int64_t>(run->groups.size()));
    readNextGroup(run);
}

void AppModel::readNextGroup(std::shared_ptr<ImportRun> run) {
    if (run->next == run->groups.size()) {
        finishImport(run);
        return;
    }
    // One group is read at a time and the next starts from its callback, so rides are added in
    // file-name order.
    const Chapters group = run->groups[run->next++];
    // A ride the project kept while its files were missing comes back as itself.
    const UnloadedEntries::Ride* kept = keptRide(group);
    std::optional<std::filesystem::path> gpx;
    // Copied out of the kept entry, because `kept` points into unloaded_.rides, which may change
    // before the read ends. The callback looks the entry up again for the same reason.
    if (kept && kept->entry.gpx) gpx = std::filesystem::path(*kept->entry.gpx);
    const double gpxOffset = kept ? kept->entry.gpxOffset : 0;
    runTask(
        this, {.stop = generationStop_.get_token()},
        [group, gpx, gpxOffset](std::stop_token stop) { return loadRide(group, gpx, gpxOffset, stop); },
        [this, run, group](TaskOutcome<Loaded<std::shared_ptr<const Ride>>> outcome) {
            if (generation_ != run->generation) return endImport(run);
            const auto loaded = loadedFrom(std::move(outcome));
            if (loaded.value && !keptRide(group) && roomLeft(rideCount(), mostRides) == 0) {
                // Another import filled the project meanwhile.
                run->leftOut.rides += static_cast<std::size_t>(
                    std::count_if(run->files.begin(), run->files.end(),
                                  [&](const QString& file) { return isChapterOf(group, file); }));
            } else if (loaded.value) {
                addRide(relinkedOrNew(group, loaded.value));
                run->made << media_.rides.back();
            } else if (!loaded.cancelled) {
                // Reported under the recording's first chapter; a cancelled read leaves no
                // message.
                run->leftOut.failures << failureLine(fileName(group.front()), loaded.error);
            }
            setImporting(status_.importing - 1);
            readNextGroup(run);
        });
}

const UnloadedEntries::Ride* AppModel::keptRide(const std::vector<std::filesystem::path>& chapters) const {
    // Makes “/a/./b.mp4” and “/a/b.mp4” match. It works on the text of the path alone, so links on
    // the disk are not followed.
    const auto normal = [](std::vector<std::filesystem::path> files) {
        for (auto& file : files)
            file = file.lexically_normal();
        return files;
    };
    const auto wanted = normal(chapters);
    // The result points into unloaded_.rides and holds only until that list changes; it is null
    // when no kept ride has these chapters in this order.
    for (const auto& ride : unloaded_.rides)
        if (normal(ride.entry.urls()) == wanted) return &ride;
    return nullptr;
}

RideItem* AppModel::relinkedOrNew(const std::vector<std::filesystem::path>& chapters,
                                  std::shared_ptr<const Ride> ride) {
    const UnloadedEntries::Ride* kept = keptRide(chapters);
    if (!kept) return new RideItem(std::move(ride), this);
    // A copy, because the next line erases the element that `kept` points to.
    const UnloadedEntries::Ride entry = *kept;
    std::erase_if(unloaded_.rides, [&](const auto& other) { return other.id == entry.id; });
    emit unloadedChanged();
    // The item is made with the kept entry's id, so the ride comes back under the id it had.
    return rideFromEntry(new RideItem(entry.id, std::move(ride), this), entry.entry, entry.activity,
                         look_.overlay.units);
}

void AppModel::addRide(RideItem* ride) {
    media_.rides.append(ride);
    emit ridesChanged();
    setSelectedRideID(ride->id());
    setSelectedPhotoID(std::nullopt);
    // The first ride added fills A and the next one B; once both are set, further rides leave them
    // as they are.
    if (!compare_.compareAID) {
        setCompareAID(ride->id());
    } else if (!compare_.compareBID && compare_.compareAID != ride->id()) {
        setCompareBID(ride->id());
    }
    startPosterFrame(ride);
}

void AppModel::finishImport(std::shared_ptr<ImportRun> run) {
    QList<RideItem*> made;
    for (const QPointer<RideItem>& ride : run->made) {
        // Rides removed during the import have become null and are passed over.
        if (ride) made << ride.data();
    }
    // Without new rides or without activities there is nothing to link. Otherwise the run ends
    // only after the linking, so its message and `done` come last.
    if (made.isEmpty() || media_.activities.isEmpty()) return endImport(run);
    autoLink(made, std::nullopt, [this, run] { endImport(run); });
}

void AppModel::importPhotos(PathList urls, Done done) {
    readPhotos(std::move(urls), [this, done](const ImportLeftOut& leftOut) {
        reportLeftOut(leftOut);
        if (done) done();
    });
}

// The photos of one read while they land.
struct AppModel::PhotoLanding {
    uint64_t generation = 0;
    PathList urls;
    // What the task read, by the path as given; a null photo stands for a file that could not be
    // read.
    std::map<QString, std::shared_ptr<const Photo>> read;
    // The index in `urls` where the next part begins, kept from turn to turn.
    qsizetype next = 0;
    std::optional<UUID> selected;
    ImportLeftOut leftOut;
    LeftOutDone done;
};

void AppModel::readPhotos(PathList urls, LeftOutDone done) {
    if (urls.isEmpty()) return done({});
    sortByFileName(urls);
    QStringList fresh;
    const QHash<QString, PhotoItem*> present = photosByPath();
    for (const QString& url : urls) {
        // Only paths new to the project are read, while the full list travels on, because a photo
        // already there is still to be selected.
        if (!present.contains(standardizedPath(url))) fresh << url;
    }
    const uint64_t generation = generation_;
    using Photos = std::map<QString, std::shared_ptr<const Photo>>;
    runTask(
        this,
        [fresh] {
            Photos loaded;
            for (const QString& url : fresh)
                loaded.emplace(url, loadPhoto(filePath(url)).value);
            return loaded;
        },
        [this, urls, generation, done](TaskOutcome<Photos> outcome) {
            // The caller still hears back, with nothing left out, and has to compare the
            // generation itself before it goes on.
            if (generation_ != generation) return done({});
            auto landing = std::make_shared<PhotoLanding>();
            landing->generation = generation;
            landing->urls = urls;
            // When the whole task fails the map is empty, and each new photo is then reported as
            // unreadable.
            landing->read = outcome.value.value_or(Photos());
            landing->done = done;
            landPhotos(std::move(landing));
        });
}

QHash<QString, PhotoItem*> AppModel::photosByPath() const {
    QHash<QString, PhotoItem*> byPath;
    byPath.reserve(media_.photos.size());
    for (PhotoItem* photo : media_.photos)
        byPath.insert(standardizedPath(pathText(photo->photo()->url())), photo);
    return byPath;
}

void AppModel::landPhotos(std::shared_ptr<PhotoLanding> landing) {
    if (generation_ != landing->generation) return landing->done({});
    if (landing->next < landing->urls.size()) {
        // 800 photos are added and selected in one turn. 2,500 are added in parts of 1,000, 1,000
        // and 500, and a fourth turn makes the selection.
        const bool first = landing->next == 0;
        addPhotoPart(*landing);
        // Photos of several parts are selected a turn after the last: the photo
        // editor the selection builds is a turn's work of its own. A timer, not a
        // call posted at once: painting and the other timers get their turn between.
        if (landing->next < landing->urls.size() || !first) {
            QTimer::singleShot(1, this, [this, landing] { landPhotos(landing); });
            return;
        }
    }
    // Looked up again, since the photo may have been removed in the turn between.
    if (photo(landing->selected)) setSelectedPhotoID(landing->selected);
    landing->done(landing->leftOut);
}

void AppModel::addPhotoPart(PhotoLanding& landing) {
    // Ten thousand photos added in one turn (their items, the sidebar's list,
    // each one's watch) held the window up for a tenth of a second and more.
    constexpr qsizetype photosPerTurn = 1000;
    // Looked up again each turn: another import or a removal may come between two.
    QHash<QString, PhotoItem*> present = photosByPath();
    const qsizetype end = std::min(landing.urls.size(), landing.next + photosPerTurn);
    bool added = false;
    for (; landing.next < end; ++landing.next) {
        const QString& url = landing.urls[landing.next];
        // A photo already in the project is selected, not read again.
        const QString standardized = standardizedPath(url);
        if (PhotoItem* held = present.value(standardized)) {
            landing.selected = held->id();
            continue;
        }
        const auto found = landing.read.find(url);
        // Catches both a path the task did not read, such as a photo removed since the read began,
        // and one whose read gave nothing.
        if (found == landing.read.end() || !found->second) {
            landing.leftOut.failures << QFileInfo(url).fileName() +
                                            QStringLiteral(": it can't be read as a photo.");
            continue;
        }
        // Checked for each photo even after admitted: importPhotos does not go through it, and
        // another import may have taken the places.
        if (roomLeft(photoCount(), mostPhotos) == 0) {
            ++landing.leftOut.photos;
            continue;
        }
        auto* photo = new PhotoItem(found->second, this);
        media_.photos.append(photo);
        // Keeps the lookup up to date within the part, so the same path given twice selects the
        // first item instead of adding a second.
        present.insert(standardized, photo);
        added = true;
        // Each photo handled replaces the one before, so the last in file-name order that is held
        // or added ends up selected.
        landing.selected = photo->id();
    }
    // One announcement per part.
    if (added) emit photosChanged();
}

void AppModel::setMusic(Path url, bool keepSettings, Done done) {
    loadMusicBed(url, keepSettings, [done](AppModel* model, std::optional<QString> error) {
        // A stopped load arrives here without an error, so it shows nothing, and `done` still
        // runs.
        if (error) model->setErrorMessage(*error);
        if (done) done();
    });
}

void AppModel::loadMusicBed(const Path& url, bool keepSettings, MusicDone done, bool forOpen) {
    setMusicLoading(true);
    const uint64_t generation = generation_;
    runTask(
        this, {.stop = generationStop_.get_token()},
        [file = filePath(url)](std::stop_token stop) { return loadSong(file, stop); },
        [this, generation, keepSettings, done,
         forOpen](TaskOutcome<Loaded<std::optional<MusicBed>>> outcome) {
            // The new project's music and loading state are left alone; the callback still runs so
            // that an import can end.
            if (generation_ != generation) return done(this, std::nullopt);
            std::optional<OpenProject::OwnStep> own;
            if (forOpen) own.emplace(openProject_);
            const auto loaded = loadedFrom(std::move(outcome));
            if (!loaded.value) {
                setMusicLoading(false);
                // A stopped load is silent; a failed one hands on its description.
                done(this, loaded.cancelled ? std::nullopt : std::optional<QString>(loaded.error));
                return;
            }
            const MusicBed& music = *loaded.value;
            // The loaded song takes the place of one the project had kept as not loaded.
            unloaded_.music = std::nullopt;
            setMusic(loaded.value);
            MusicSettings settings = music_.musicSettings;
            // The old offset was set for another song, so a new one starts at 0, unless the caller
            // asks to keep the settings.
            if (!keepSettings) settings.offset = 0;
            // Snapping needs beats, so it is switched off for a song without them, even when the
            // settings are kept.
            if (!music.analysis.hasBeat()) settings.snap = BeatSnap::off;
            setMusicSettings(settings);
            if (!keepSettings) showToast(musicToast(music));
            // Cleared before `done`, which may go straight on to the next step of an import.
            setMusicLoading(false);
            done(this, std::nullopt);
        });
}

} // namespace vexa::app
