/*
 * Decides which media belong in the project's folder, copies them into "media" and can point the
 * whole project at the copies. Requests queue in copies_: startNextCopy makes a job of the first,
 * runCopy does its work off the main thread, and finishCopy hands the resulting paths to the
 * caller. Moving a whole project runs through copyMediaIntoProject, copyAndReopen and
 * reopenOnCopies, and ends in a save. Workers get what they need by capture rather than through
 * the model. Since the project can change while they run, the steps that follow compare
 * generation_ with the value they started from.
 */
#include "Audio/MusicBed.h"
#include "Project/Photo.h"
#include "Project/Ride.h"
#include "app/Core/AppSettings.h"
#include "app/Core/ItemText.h"
#include "app/Core/JobList.h"
#include "app/Core/PostsModel.h"
#include "app/Core/RecentProjects.h"
#include "app/Core/Task.h"
#include "app/Files/FileText.h"
#include "app/Files/MediaCopier.h"
#include "app/Files/PhotosCopies.h"
#include "app/Files/ProjectFiles.h"
#include "app/Files/VolumeProbe.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vexa::app {
namespace {

std::filesystem::path fsPath(const QString& file) {
    return std::filesystem::path(file.toStdString());
}
QString qPath(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

// Appends files not listed yet (by standardized path).
void appendOnce(QStringList& list, std::set<QString>& seen, const QString& file) {
    // The spelling that came first stays in the list; a later path that standardizes to the same
    // one is dropped.
    if (seen.insert(standardizedPath(file)).second) list.append(file);
}

} // namespace

// Files already in the project's folder or among the Photos copies need no copy under any policy,
// and are settled before a volume is asked about. The answer is kept by the path as given, so two
// spellings of one file are worked out separately.
bool ProjectFiles::needsCopy(const QString& file) const {
    CopyAnswers& answers = copyAnswers();
    if (const auto known = answers.files.find(file); known != answers.files.end()) return known->second;
    bool copy = false;
    if (!isInsideFolder(file, answers.projectFolder) && !isInsideFolder(file, PhotosCopies::path())) {
        switch (answers.policy) {
        case ImportCopy::never:
            break;
        case ImportCopy::always:
            copy = true;
            break;
        // The one policy that has to ask about volumes, which is why their answers are kept as
        // well.
        case ImportCopy::removable:
            copy = onRemovableVolume(answers, file);
            break;
        }
    }
    answers.files.emplace(file, copy);
    return copy;
}

// The answers hold for one project and one policy: a change of either within the turn starts them
// afresh. The reference handed out stays good for the caller's work, as the reset waits for the
// event loop.
ProjectFiles::CopyAnswers& ProjectFiles::copyAnswers() const {
    const ImportCopy policy = model_.settings().importCopy();
    if (copyAnswers_ && copyAnswers_->projectURL == model_.projectURL() && copyAnswers_->policy == policy)
        return *copyAnswers_;
    // Tested before the assignment below: answers replaced within the same turn already have a
    // reset waiting, and a second timer is not needed.
    if (!copyAnswers_) QTimer::singleShot(0, this, [this] { copyAnswers_.reset(); });
    copyAnswers_ = CopyAnswers{model_.projectURL(), policy, projectFolder(), {}, {}};
    return *copyAnswers_;
}

// Forty files from one card lead to one removableName call, as the first answer is kept for their
// volume. A file whose volume is unknown is asked about by itself, since there is no key to keep
// its answer under.
bool ProjectFiles::onRemovableVolume(CopyAnswers& answers, const QString& file) const {
    const auto volume = probe_->volumeID(file);
    if (!volume) return probe_->removableName(file).has_value();
    // The false is only a place holder: a fresh entry gets its real answer on the next line,
    // before it is read.
    const auto [entry, fresh] = answers.removableVolumes.try_emplace(*volume, false);
    if (fresh) entry->second = probe_->removableName(file).has_value();
    return entry->second;
}

QStringList ProjectFiles::withChapters(const QStringList& files) {
    QStringList result;
    std::set<QString> seen;
    for (const QString& file : files) {
        const auto path = fsPath(file);
        const QString extension = QFileInfo(file).suffix().toLower();
        // Music, photos and GPX tracks stand for themselves; whatever is left is taken for a video
        // and looked up for chapters. The suffix is lowercased above, so "RIDE.GPX" counts as a
        // track.
        if (MusicBed::isAudioFile(path) || Photo::isPhotoFile(path) || extension == QStringLiteral("gpx")) {
            appendOnce(result, seen, file);
            continue;
        }
        // Choosing two chapters of one recording brings up the same chapters twice, and appendOnce
        // lists them once.
        for (const auto& chapter : Ride::goproChapters(path))
            appendOnce(result, seen, qPath(chapter));
    }
    return result;
}

FileLocation ProjectFiles::location(const QString& file) const {
    return fileLocation(file, projectFolder(), *probe_);
}

// The request is stamped with the project open now, so one that waits past a change of project is
// turned away rather than copied into the wrong folder. While a copy runs it only joins the queue,
// and finishCopy gets to it.
void ProjectFiles::copyIntoProject(QStringList files, bool all,
                                   std::function<void(std::optional<QStringList>)> done) {
    copies_.push_back({std::move(files), all, std::move(done), generation_});
    if (!copying_) startNextCopy();
}

void ProjectFiles::startNextCopy() {
    while (!copies_.empty() && copies_.front().generation != generation_) {
        // Asked for by a project that is no longer open.
        auto stale = std::move(copies_.front());
        // Taken off the queue before its callback runs, as the callback may add a request of its
        // own.
        copies_.pop_front();
        if (stale.done) stale.done(std::nullopt);
    }
    if (copies_.empty()) return;
    CopyRequest request = std::move(copies_.front());
    copies_.pop_front();

    const QString folder = projectFolder();
    const QString media = AppSettings::prepare(folder + QStringLiteral("/media"));
    std::vector<PlannedCopy> plan;
    int64_t count = 0;
    QString firstName;
    for (const QString& file : request.files) {
        // With all set the policy plays no part, and files among the Photos copies are copied too,
        // which needsCopy would leave alone.
        const bool copy = request.all ? !isInsideFolder(file, folder) : needsCopy(file);
        plan.push_back({file, copy});
        // Of a file inside the project followed by b.mp4 and c.mp4, firstName becomes b.mp4 and
        // count 2. With nothing to copy the job still runs and hands the paths back as they were.
        if (copy && count++ == 0) firstName = QFileInfo(file).fileName();
    }
    copying_ = true;
    // The files to use, once every file was tried; the job's error names those not copied.
    auto copied = std::make_shared<std::optional<QStringList>>();
    Job* job = model_.jobs().start(
        Job::Kind::mediaCopy,
        QStringLiteral("Copying ") +
            (count == 1 ? firstName : countText(qsizetype(count), QStringLiteral("file"))) +
            QStringLiteral(" into the project"),
        QStringLiteral("copy"),
        [plan = std::move(plan), media, copied](std::stop_token stop, const Progress& progress,
                                                const JobList::Steps& steps) {
            QStringList failures;
            *copied = runCopy(plan, media, stop, progress, steps, failures);
            if (!failures.isEmpty()) throw std::runtime_error(failures.join(QLatin1Char(' ')).toStdString());
            return media;
        },
        QStringLiteral("failed"));
    // Stands until the worker reports its first step, which comes only after all sizes were looked
    // up.
    job->setStep({firstName, 1, count});
    connect(job, &Job::finished, this,
            [this, job, copied, generation = request.generation, done = std::move(request.done)]() mutable {
                std::optional<QStringList> result;
                // A cancelled job hands on nothing, even if its list was complete by then;
                // finishCopy takes the empty result for a stop. A failed job may hold either: a
                // list with some files left in place, or none when another error ended the work
                // early.
                if (job->state() != Job::State::cancelled) result = std::move(*copied);
                if (job->state() == Job::State::failed)
                    // Files that could not be copied are used where they are.
                    model_.setErrorMessage(result ? job->error()
                                                  : QStringLiteral("Couldn't copy: ") + job->error(),
                                           ErrorHeading::copy);
                // Copies made for a project that is no longer open are not handed on.
                if (generation_ != generation) result.reset();
                finishCopy(std::move(result), std::move(done));
            });
}

// The result has one entry for each planned file, in the plan's order, whether it was copied, left
// alone or failed. copyAndReopen pairs originals with copies by position and relies on this.
QStringList ProjectFiles::runCopy(const std::vector<PlannedCopy>& plan, const QString& media,
                                  const std::stop_token& stop, const Progress& progress,
                                  const JobList::Steps& steps, QStringList& failures) {
    // Sizes are looked up here, not as the copy is planned: the files may lie on a slow card.
    int64_t total = 0, count = 0;
    std::vector<int64_t> sizes;
    sizes.reserve(plan.size());
    for (const PlannedCopy& entry : plan) {
        sizes.push_back(entry.copy ? MediaCopier::size(entry.file) : 0);
        total += sizes.back();
        count += entry.copy ? 1 : 0;
    }
    // Keeps the division below from dividing by zero when nothing is copied or the files are all
    // empty.
    total = std::max<int64_t>(total, 1);
    int64_t number = 0, done = 0;
    QStringList result;
    for (size_t i = 0; i < plan.size(); ++i) {
        const PlannedCopy& entry = plan[i];
        throwIfStopped(stop);
        if (!entry.copy) {
            result.append(entry.file);
            continue;
        }
        const QString name = QFileInfo(entry.file).fileName();
        // Counts only files that are copied, so the steps run from 1 to count whatever lies
        // between them in the plan.
        steps({name, ++number, count});
        // A file that grows while it is copied would pass its size; the reporter clamps it.
        const auto report = [&](int64_t bytes) { progress(double(done + bytes) / double(total)); };
        try {
            result.append(MediaCopier::copy(entry.file, media, report, stop));
        } catch (const FileError& error) {
            // A stop in the middle of a file arrives as a FileError, and is turned into Cancelled
            // so that it does not pass for a file that failed.
            if (error.stopped) throw Cancelled();
            failures.append(QStringLiteral("Couldn't copy ") + name + QStringLiteral(" (") +
                            QString::fromStdString(error.what()) +
                            QStringLiteral("); using it where it is."));
            result.append(entry.file);
        }
        // Added after a failure too, so the progress moves on past that file. With sizes 300 and
        // 100, the second file half copied reports (300 + 50) / 400 = 0.875.
        done += sizes[i];
    }
    return result;
}

// An empty result means the copy was stopped or its project is no longer open.
void ProjectFiles::finishCopy(std::optional<QStringList> result,
                              std::function<void(std::optional<QStringList>)> done) {
    copying_ = false;
    if (!result) {
        model_.showToast(QStringLiteral("Import stopped"));
        // A stop stops the imports waiting behind it too.
        for (auto& waiting : std::exchange(copies_, {}))
            if (waiting.done) waiting.done(std::nullopt);
    }
    if (done) done(std::move(result));
    startNextCopy();
}

// A track used both by a ride and as an activity is listed once, where it came first. The files
// need not exist.
QStringList ProjectFiles::mediaFiles() const {
    QStringList files;
    std::set<QString> seen;
    for (const RideItem* ride : model_.rides()) {
        for (const auto& chapter : ride->ride()->urls())
            appendOnce(files, seen, qPath(chapter));
        if (const auto& gpx = ride->ride()->gpxURL()) appendOnce(files, seen, qPath(*gpx));
    }
    for (const PhotoItem* photo : model_.photos())
        appendOnce(files, seen, qPath(photo->photo()->url()));
    for (const ActivityItem* activity : model_.activities())
        appendOnce(files, seen, qPath(activity->url()));
    if (model_.music()) appendOnce(files, seen, qPath(model_.music()->url));
    return files;
}

// Goes by paths alone, so missing files count too; summarizeMediaOutside is the one that tells
// them apart.
qsizetype ProjectFiles::mediaOutsideCount() const {
    const QString folder = projectFolder();
    const QStringList files = mediaFiles();
    return std::count_if(files.begin(), files.end(),
                         [&](const QString& file) { return !isInsideFolder(file, folder); });
}

namespace {

// The files of `outside` that exist, their bytes, and the room for them on
// the volume of `folder`; on any thread.
MediaSummary summarize(const QStringList& outside, const QString& folder, const VolumeProbe& probe) {
    MediaSummary summary;
    for (const QString& file : outside)
        (QFileInfo::exists(file) ? summary.files : summary.missing).append(file);
    QString destination = folder;
    // The project's folder may not exist yet, and free space can be asked only of something that
    // does: this climbs to the nearest existing parent, at the latest to the root.
    while (!QFileInfo::exists(destination) && destination != QStringLiteral("/"))
        destination = QFileInfo(destination).absolutePath();
    const auto volume = probe.volumeID(destination);
    for (const QString& file : summary.files) {
        const int64_t size = MediaCopier::size(file);
        summary.bytes += size;
        // Files on the destination's own volume add to bytes but not to bytesNeeded: 2 GB on a
        // card and 1 GB beside the project give 3 GB and 2 GB. If the destination's volume is
        // unknown, every file counts as needing room.
        if (!volume || probe.volumeID(file) != volume) summary.bytesNeeded += size;
    }
    summary.available = probe.available(destination);
    return summary;
}

} // namespace

// The paths are gathered here on the main thread, and only the look at the disk moves to the
// worker. The probe goes along as a pointer, so one set by setVolumeProbe has to outlive the task.
void ProjectFiles::summarizeMediaOutside(std::function<void(std::optional<MediaSummary>)> done) {
    const QString folder = projectFolder();
    QStringList outside = mediaFiles();
    outside.removeIf([&](const QString& file) { return isInsideFolder(file, folder); });
    runTask(
        this,
        [outside = std::move(outside), folder, probe = probe_]() {
            return summarize(outside, folder, *probe);
        },
        [this, generation = generation_, done = std::move(done)](TaskOutcome<MediaSummary> outcome) {
            // Another project is open now: its media are others.
            if (generation_ != generation || model_.isOpening()) outcome.value.reset();
            done(std::move(outcome.value));
        });
}

void ProjectFiles::askToCopyMedia() {
    if (model_.isOpening()) return;
    // Copies go into the folder the project is saved in: a loose file whose
    // folder holds another project asks for its place first.
    if (!model_.projectURL() || saveReplacesAnother(*model_.projectURL())) {
        model_.setSaveSheet(SaveSheetRequest{SaveSheetRequest::Reason::beforeCopyMedia});
        return;
    }
    summarizeMediaOutside([this](std::optional<MediaSummary> summary) {
        if (!summary) return;
        // One file found is enough to ask; the missing ones are then named in the question. Only
        // when none is found does the error below take its place.
        if (!summary->files.isEmpty()) {
            model_.setCopyMediaPrompt(*summary);
        } else if (!summary->missing.isEmpty()) {
            QStringList names;
            for (const QString& file : summary->missing)
                names << QFileInfo(file).fileName();
            model_.setErrorMessage(
                QStringLiteral("Couldn't find ") + joinedFirst(names, QStringLiteral(", ")) +
                    QStringLiteral(". Connect the card or drive they're on, then try again."),
                ErrorHeading::copy);
        } else {
            model_.setErrorMessage(QStringLiteral("Everything this project uses is already in its folder."),
                                   ErrorHeading::nothingToCopy);
        }
    });
}

// The early returns call finish too, so a caller waiting on done also hears of a copy that never
// began. The checks of askToCopyMedia are made again, as the project may have changed while its
// question stood open.
void ProjectFiles::copyMediaIntoProject(std::function<void()> done) {
    const auto finish = [done] {
        if (done) done();
    };
    if (!model_.projectURL() || model_.isOpening()) return finish();
    if (saveReplacesAnother(*model_.projectURL())) {
        model_.setSaveSheet(SaveSheetRequest{SaveSheetRequest::Reason::beforeCopyMedia});
        return finish();
    }
    const QString file = *model_.projectURL();
    const uint64_t generation = generation_;
    QPointer<ProjectFiles> self(this);
    summarizeMediaOutside([self, file, generation, finish](std::optional<MediaSummary> summary) {
        // Missing files are passed over: only those found on disk go on to be copied.
        if (!self || !summary || summary->files.isEmpty()) return finish();
        self->copyAndReopen(file, summary->files, generation, finish);
    });
}

void ProjectFiles::copyAndReopen(const QString& file, const QStringList& files, uint64_t generation,
                                 std::function<void()> finish) {
    QPointer<ProjectFiles> self(this);
    copyIntoProject(files, true, [self, file, files, generation, finish](std::optional<QStringList> copies) {
        // Another open under way owns the model now.
        if (!self || !copies || self->generation_ != generation || self->model_.isOpening()) return finish();
        // A file that could not be copied comes back under its own path and is left out: from A
        // and B with only A copied, moved holds A alone.
        std::map<std::string, std::string> moved;
        for (qsizetype i = 0; i < files.size() && i < copies->size(); ++i)
            if (standardizedPath(files[i]) != standardizedPath((*copies)[i]))
                moved[files[i].toStdString()] = (*copies)[i].toStdString();
        if (moved.empty()) return finish();
        for (const auto& [original, copy] : moved) {
            // Follows a chain back to its start. If A was copied to B and B is now copied to C
            // before a save, C is recorded as coming from A, the name the project file on disk
            // still holds.
            const auto earlier = self->movedFrom_.find(original);
            self->movedFrom_[copy] = earlier == self->movedFrom_.end() ? original : earlier->second;
        }
        // From here the copy writes the project: a quit, an open or a new
        // project waits for it.
        ++self->reopens_;
        self->writesAnnounced_ = false;
        // The wrapped callback takes back the count raised above, so each way out of
        // reopenOnCopies has to call it, or writesProject() would stay true for good. The count
        // falls before endWrite, which looks at whether anything still writes.
        self->reopenOnCopies(file, std::move(moved), generation, [self, finish] {
            if (self) {
                --self->reopens_;
                self->endWrite();
            }
            finish();
        });
    });
}

void ProjectFiles::reopenOnCopies(const QString& file, std::map<std::string, std::string> moved,
                                  uint64_t generation, std::function<void()> finish) {
    // The document with its bookmarks (a look at every file on disk) and the
    // videos' new stamps are made off the main thread, of what the project
    // is now; an edit, or a render started, meanwhile has them made again:
    // the render is stamped with the project before the move.
    AppModel& model = model_;
    // Both counters are read before the snapshot is taken, in the same turn, so they describe the
    // very state the worker gets.
    const uint64_t revision = model.revision();
    const uint64_t renders = model.posts().rendersStarted();
    struct Reopened {
        ProjectDocument document;
        PostRelocation::Stamps stamps;
    };
    PostRelocation relocation = model.posts().relocation(std::move(moved));
    QPointer<ProjectFiles> self(this);
    runTask(
        this,
        [parts = model.documentSnapshot(), relocation]() {
            ProjectDocument document = parts.document(true);
            // The stamps are made of the document before its paths are changed on the next line.
            PostRelocation::Stamps stamps = relocation.stamps(withoutBookmarks(document));
            return Reopened{document.relocating(relocation.moved), std::move(stamps)};
        },
        [self, file, relocation, revision, renders, generation,
         finish](TaskOutcome<Reopened> outcome) mutable {
            if (!self || self->generation_ != generation || self->model_.isOpening()) return finish();
            AppModel& model = self->model_;
            if (!outcome.value) {
                model.setErrorMessage(QStringLiteral("Couldn't open the copies: ") + outcome.error,
                                      ErrorHeading::copy);
                return finish();
            }
            // The outcome is dropped and the work done again with the same map of copies; no file
            // is copied twice. finish goes along to the new round instead of being called here.
            if (model.revision() != revision || model.posts().rendersStarted() != renders)
                return self->reopenOnCopies(file, std::move(relocation.moved), generation, finish);
            const WorkspaceMode mode = model.mode();

            // The selection is remembered by place in the list, to be found again among the items
            // the open makes. An empty id, or one not in the list, gives no place.
            const auto positionOf = [](const auto& list,
                                       const std::optional<UUID>& id) -> std::optional<qsizetype> {
                if (!id) return std::nullopt;
                for (qsizetype i = 0; i < qsizetype(list.size()); ++i)
                    if (list[i]->id() == *id) return i;
                return std::nullopt;
            };
            const auto photo = positionOf(model.photos(), model.selectedPhotoID());
            const auto ride = positionOf(model.rides(), model.selectedRideID());
            std::optional<qsizetype> clip;
            // An unset selection equals no clip's id, so clip then stays empty.
            for (size_t i = 0; i < model.timeline().size(); ++i)
                if (model.selectedClipID() == model.timeline()[i].id) clip = qsizetype(i);
            // Counts the files that moved: five outside with one failed copy give 4, the number
            // the toast tells at the end.
            const size_t relinked = relocation.moved.size();
            // The file keeps what was saved last, pointing at the originals, until
            // the save below replaces it: the project reads as edited meanwhile.
            SavedState onDisk{model.savedSignature(), model.savedAt(), model.exportsRevision()};
            // The clip posts follow their rides to the copies; opening writes them.
            model.posts().relocate(relocation, outcome.value->stamps);
            model.open(
                std::move(outcome.value->document), file,
                [self, file, mode, photo, ride, clip, relinked, generation, finish] {
                    if (!self || self->generation_ != generation) return finish();
                    AppModel& model = self->model_;
                    // The places are checked against the new lists before use. A photo goes before
                    // a ride, as both set the same list selection.
                    if (photo && *photo < model.photos().size())
                        model.setListSelection(model.photos()[*photo]->id());
                    else if (ride && *ride < model.rides().size())
                        model.setListSelection(model.rides()[*ride]->id());
                    if (clip && size_t(*clip) < model.timeline().size())
                        model.setSelectedClipID(model.timeline()[size_t(*clip)].id);
                    // Comes after the selections, so the mode from before the reopening holds
                    // whatever they and the open have left.
                    if (model.mode() != mode) model.setMode(mode);
                    // Only a finished save is announced, while finish is called either way. If the
                    // save did not happen, the open project already uses the copies and the file
                    // on disk keeps its older paths.
                    self->saveWithoutReplacing(file, [self, relinked, finish](bool saved) {
                        if (saved && self)
                            self->model_.showToast(QStringLiteral("Copied ") +
                                                   countText(qsizetype(relinked), QStringLiteral("file")) +
                                                   QStringLiteral(" into the project"));
                        finish();
                    });
                },
                std::move(onDisk));
        });
}

} // namespace vexa::app
