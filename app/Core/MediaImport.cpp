#include "Activity/ActivityFile.h"
#include "RideData/ActivityAligner.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/MediaLoading.h"
#include "app/Core/RecentProjects.h"
#include "app/Core/Task.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace vexa::app {

namespace {

// By file name, as text in code-point order after canonical normalisation;
// equal names keep their order.
void sortByFileName(PathList& files) {
    std::stable_sort(files.begin(), files.end(), [](const QString& l, const QString& r) {
        return QFileInfo(l).fileName().normalized(QString::NormalizationForm_C).toStdString() <
               QFileInfo(r).fileName().normalized(QString::NormalizationForm_C).toStdString();
    });
}

using Chapters = std::vector<std::filesystem::path>;

// One group per recording, in the order their first files come; recordings
// already in the project are left out.
std::vector<Chapters> rideGroups(const PathList& videos, const QList<RideItem*>& rides) {
    std::vector<Chapters> groups;
    for (const QString& video : videos) {
        Chapters chapters = Ride::goproChapters(filePath(video));
        if (std::find(groups.begin(), groups.end(), chapters) != groups.end()) continue;
        const bool present = std::any_of(rides.begin(), rides.end(), [&](const RideItem* ride) {
            return ride->cameraRide()->urls() == chapters;
        });
        if (!present) groups.push_back(std::move(chapters));
    }
    return groups;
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
    uint64_t generation = 0;
    PathList files;
    std::vector<Chapters> groups;
    size_t next = 0;
    QList<QPointer<RideItem>> made;
    Done done;
};

void AppModel::importURLs(PathList urls, bool copy, Done done) {
    if (urls.isEmpty()) {
        if (done) done();
        return;
    }
    if (isOpening()) {
        // An import waits for a running open, so it lands in the opened project.
        openProject_.whenOpen([this, urls, copy, done] { importURLs(urls, copy, done); });
        return;
    }
    auto run = std::make_shared<ImportRun>();
    run->generation = generation_;
    run->files = urls;
    run->done = std::move(done);
    if (!copy || settings_->importCopy() == ImportCopy::never || !copyHooks_.needsCopy) {
        importFiles(run);
        return;
    }
    const PathList widened = copyHooks_.withChapters ? copyHooks_.withChapters(urls) : urls;
    const auto needing = std::count_if(widened.begin(), widened.end(), copyHooks_.needsCopy);
    if (needing == 0 || !copyHooks_.copyIntoProject) {
        importFiles(run);
        return;
    }
    if (!projectURL()) {
        setPendingImport(widened);
        setSaveSheet(SaveSheetRequest::beforeImport(needing));
        if (run->done) run->done();
        return;
    }
    QPointer<AppModel> model(this);
    copyHooks_.copyIntoProject(widened, [model, run](std::optional<PathList> copied) {
        if (!model || model->generation_ != run->generation) return;
        if (!copied) {
            if (run->done) run->done();
            return;
        }
        run->files = std::move(*copied);
        model->importFiles(run);
    });
}

void AppModel::importFiles(std::shared_ptr<ImportRun> run) {
    const auto song = std::find_if(run->files.begin(), run->files.end(),
                                   [](const QString& file) { return MusicBed::isAudioFile(filePath(file)); });
    if (song == run->files.end()) {
        importStills(run);
        return;
    }
    QPointer<AppModel> model(this);
    setMusic(*song, false, [model, run] {
        if (model && model->generation_ == run->generation) model->importStills(run);
    });
}

void AppModel::importStills(std::shared_ptr<ImportRun> run) {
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
    QPointer<AppModel> model(this);
    auto readVideos = [model, run] {
        if (model && model->generation_ == run->generation) model->importVideos(run);
    };
    auto readActivities = [model, run, activityFiles, readVideos] {
        if (!model || model->generation_ != run->generation) return;
        if (activityFiles.isEmpty()) {
            readVideos();
        } else {
            model->importActivities(activityFiles, readVideos);
        }
    };
    if (photos.isEmpty()) {
        readActivities();
    } else {
        importPhotos(photos, readActivities);
    }
}

void AppModel::importVideos(std::shared_ptr<ImportRun> run) {
    PathList videos;
    for (const QString& file : run->files) {
        const auto path = filePath(file);
        if (!MusicBed::isAudioFile(path) && !Photo::isPhotoFile(path) &&
            !ActivityFile::isActivityFile(path)) {
            videos << file;
        }
    }
    sortByFileName(videos);
    run->groups = rideGroups(videos, rides_);
    if (run->groups.empty()) {
        if (run->done) run->done();
        return;
    }
    setImporting(importing_ + static_cast<int64_t>(run->groups.size()));
    readNextGroup(run);
}

void AppModel::readNextGroup(std::shared_ptr<ImportRun> run) {
    if (run->next == run->groups.size()) {
        finishImport(run);
        return;
    }
    const Chapters group = run->groups[run->next++];
    runTask(
        this, {.stop = generationStop_.get_token()},
        [group](std::stop_token stop) { return loadRide(group, std::nullopt, 0, stop); },
        [this, run, group](TaskOutcome<Loaded<std::shared_ptr<const Ride>>> outcome) {
            if (generation_ != run->generation) return;
            const auto loaded = loadedFrom(std::move(outcome));
            if (loaded.value) {
                addRide(new RideItem(loaded.value, this));
                run->made << rides_.back();
            } else if (!loaded.cancelled) {
                setErrorMessage(fileName(group.front()) + QStringLiteral(": ") + loaded.error);
            }
            setImporting(importing_ - 1);
            readNextGroup(run);
        });
}

void AppModel::addRide(RideItem* ride) {
    rides_.append(ride);
    emit ridesChanged();
    setSelectedRideID(ride->id());
    setSelectedPhotoID(std::nullopt);
    if (!compareAID_) {
        setCompareAID(ride->id());
    } else if (!compareBID_ && compareAID_ != ride->id()) {
        setCompareBID(ride->id());
    }
    startPosterFrame(ride);
}

void AppModel::finishImport(std::shared_ptr<ImportRun> run) {
    QList<RideItem*> made;
    for (const QPointer<RideItem>& ride : run->made) {
        if (ride) made << ride.data();
    }
    if (made.isEmpty() || activities_.isEmpty()) {
        if (run->done) run->done();
        return;
    }
    autoLink(made, std::nullopt, run->done);
}

void AppModel::importPhotos(PathList urls, Done done) {
    sortByFileName(urls);
    QStringList fresh;
    for (const QString& url : urls) {
        if (!photoAt(standardizedPath(url))) fresh << url;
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
            if (generation_ != generation) return;
            addPhotos(urls, outcome.value.value_or(Photos()));
            if (done) done();
        });
}

PhotoItem* AppModel::photoAt(const QString& standardized) const {
    for (PhotoItem* photo : photos_) {
        if (standardizedPath(pathText(photo->photo()->url())) == standardized) return photo;
    }
    return nullptr;
}

void AppModel::addPhotos(const PathList& urls, const std::map<QString, std::shared_ptr<const Photo>>& read) {
    QStringList failed;
    for (const QString& url : urls) {
        // A photo already in the project is selected, not read again.
        if (PhotoItem* present = photoAt(standardizedPath(url))) {
            setSelectedPhotoID(present->id());
            continue;
        }
        const auto found = read.find(url);
        if (found == read.end() || !found->second) {
            failed << QFileInfo(url).fileName();
            continue;
        }
        auto* photo = new PhotoItem(found->second, this);
        photos_.append(photo);
        emit photosChanged();
        setSelectedPhotoID(photo->id());
        startPhotoThumbnail(photo);
    }
    if (!failed.isEmpty()) {
        setErrorMessage(QStringLiteral("Couldn't read ") + failed.join(QStringLiteral(", ")) +
                        QStringLiteral(" as a photo."));
    }
}

void AppModel::setMusic(Path url, bool keepSettings, Done done) {
    loadMusicBed(url, keepSettings, [done](AppModel* model, std::optional<QString> error) {
        if (error) model->setErrorMessage(*error);
        if (done) done();
    });
}

void AppModel::loadMusicBed(const Path& url, bool keepSettings, MusicDone done) {
    setMusicLoading(true);
    const uint64_t generation = generation_;
    runTask(
        this, {.stop = generationStop_.get_token()},
        [file = filePath(url)](std::stop_token stop) { return loadSong(file, stop); },
        [this, generation, keepSettings, done](TaskOutcome<Loaded<std::optional<MusicBed>>> outcome) {
            if (generation_ != generation) return;
            const auto loaded = loadedFrom(std::move(outcome));
            if (!loaded.value) {
                setMusicLoading(false);
                // A stopped load is silent; a failed one hands on its description.
                done(this, loaded.cancelled ? std::nullopt : std::optional<QString>(loaded.error));
                return;
            }
            const MusicBed& music = *loaded.value;
            unloaded_.music = std::nullopt;
            setMusic(loaded.value);
            MusicSettings settings = musicSettings_;
            if (!keepSettings) settings.offset = 0;
            if (!music.analysis.hasBeat()) settings.snap = BeatSnap::off;
            setMusicSettings(settings);
            if (!keepSettings) showToast(musicToast(music));
            setMusicLoading(false);
            done(this, std::nullopt);
        });
}

} // namespace vexa::app
