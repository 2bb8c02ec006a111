#include "app/Files/ProjectFiles.h"

#include "app/Core/AppSettings.h"
#include "app/Core/MediaLoading.h"
#include "app/Core/PostTrash.h"
#include "app/Core/RecentProjects.h"
#include "app/Core/SafeFiles.h"
#include "app/Core/Task.h"
#include "app/Files/FileText.h"
#include "app/Files/MediaCopier.h"
#include "platform/concurrency/FreedMemory.h"
#include "platform/format/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>

namespace vexa::app {
namespace {

const QStringList exportExtensions = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                      QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};

QDateTime toDateTime(const Date& date) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

} // namespace

ProjectFiles& ProjectFiles::of(AppModel& model) {
    if (auto* existing = model.findChild<ProjectFiles*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ProjectFiles(model);
}

ProjectFiles::ProjectFiles(AppModel& model) : QObject(&model), model_(model), probe_(&VolumeProbe::system()) {
    QPointer<ProjectFiles> self(this);
    model.setCopyHooks({
        [self](const Path& file) { return self && self->needsCopy(file); },
        [](const PathList& files) { return withChapters(files); },
        [self](PathList files, std::function<void(std::optional<PathList>)> done) {
            if (self)
                self->copyIntoProject(std::move(files), false, std::move(done));
            else if (done)
                done(std::nullopt);
        },
        [self](const Path& file) -> std::optional<Path> {
            if (!self || !self->model_.projectURL() || !self->needsCopy(file)) return std::nullopt;
            return MediaCopier::existingCopy(file, self->projectFolder() + QStringLiteral("/media"));
        },
    });
    connect(&model, &AppModel::projectURLChanged, this, [this] {
        if (!saving_) projectReplaced();
    });
}

void ProjectFiles::projectReplaced() {
    ++generation_;
    movedFrom_.clear();
    if (Job* copy = model_.copyJob()) copy->cancel();
}

QString ProjectFiles::projectFolder() const {
    return model_.settings().projectFolder(model_.projectURL().value_or(QString()));
}

QString ProjectFiles::saveTarget(const QString& file) const {
    return model_.settings().projectFolder(file) + QLatin1Char('/') + QFileInfo(file).fileName();
}

void ProjectFiles::saveCurrent(SaveDone done) {
    if (model_.isOpening() || !model_.projectURL()) {
        if (!model_.isOpening()) model_.setSaveSheet(SaveSheetRequest{SaveSheetRequest::Reason::save});
        if (done) done(false);
        return;
    }
    saveWithoutReplacing(*model_.projectURL(), std::move(done));
}

bool ProjectFiles::saveReplacesAnother(const QString& file) const {
    const QString target = saveTarget(file);
    return standardizedPath(target) != standardizedPath(file) && QFileInfo::exists(target);
}

void ProjectFiles::saveWithoutReplacing(const QString& file, SaveDone done) {
    // A loose project file P/N.json saves to P/N/N.json: a project already
    // there is replaced only once the user has said so in the sheet.
    if (saveReplacesAnother(file)) {
        model_.setSaveSheet(SaveSheetRequest{SaveSheetRequest::Reason::save});
        if (done) done(false);
        return;
    }
    saveProject(file, std::move(done));
}

void ProjectFiles::saveProject(const QString& file, SaveDone done) {
    saves_.push_back({file, std::move(done)});
    writesAnnounced_ = false;
    if (!writing_) startSave();
}

void ProjectFiles::startSave() {
    writing_ = true;
    const QString file = saves_.front().file;
    if (model_.isOpening())
        return endSave(false, QStringLiteral("Couldn't save: the project is still opening."));
    const QString target = saveTarget(file);
    // A save that fails takes back the folders it made: no empty project is left behind.
    const QStringList madeFolders = makeFolders(QFileInfo(target).absolutePath());
    // The copy is the document as saved: an edit while it is written reads as edited after.
    // Only the model's state is copied here, cheaply; the task makes the
    // document of it, as its entries are many and their bookmarks ask the disk
    // about every file.
    const uint64_t revision = model_.revision();
    DocumentSnapshot snapshot;
    try {
        snapshot = model_.documentSnapshot();
    } catch (const std::exception& error) {
        removeMadeFolders(madeFolders);
        return endSave(false, QStringLiteral("Couldn't save: ") + QString::fromStdString(error.what()));
    }
    // Entries whose files a copy moved are matched to what the file holds by their earlier names.
    EarlierNames movedFrom = movedFrom_;
    // Written somewhere new, the project keeps what the editor does not know from the file it was read from.
    const std::filesystem::path readFrom =
        model_.projectURL() ? filePath(*model_.projectURL()) : std::filesystem::path();
    // What the file written turns out to be, told by the writer off the main thread.
    auto written = std::make_shared<std::optional<ExactFile<ProjectDocument>>>();
    Writer writer = writer_
                        ? writer_
                        : [movedFrom, readFrom, exact = exactFile_,
                           written](const ProjectDocument& document, const std::filesystem::path& file) {
                              if (const auto stamp = document.write(file, movedFrom, readFrom, exact.get()))
                                  *written = ExactFile<ProjectDocument>{file, *stamp, nullptr};
                          };
    runTask(
        this,
        [snapshot = std::move(snapshot), target, writer = std::move(writer), written] {
            auto document = std::make_shared<ProjectDocument>(snapshot.document(true));
            writer(*document, target.toStdString());
            concurrency::returnFreedMemory();
            if (!*written)
                return std::make_shared<const ProjectDocument>(withoutBookmarks(std::move(*document)));
            // The file holds the document as written, bookmarks and all.
            (*written)->record = document;
            return std::make_shared<const ProjectDocument>(withoutBookmarks(ProjectDocument(*document)));
        },
        [this, file, target, revision, generation = generation_, madeFolders,
         movedFrom = std::move(movedFrom),
         written](TaskOutcome<std::shared_ptr<const ProjectDocument>> outcome) {
            if (!outcome.value) {
                removeMadeFolders(madeFolders);
                return endSave(false, QStringLiteral("Couldn't save: ") + outcome.error);
            }
            // Another project opened meanwhile: the file is written, this one's state is its own.
            if (generation != generation_ || model_.isOpening()) return endSave(true);
            setExactFile(std::move(*written));
            const auto& current = model_.projectURL();
            const bool looseFile = standardizedPath(target) != standardizedPath(file) && current &&
                                   standardizedPath(*current) == standardizedPath(file);
            if (looseFile && QFileInfo::exists(file)) moveToSystemTrash(file);
            // The file now holds the copies under their own names; a copy that
            // landed while it was written is still to be matched.
            for (const auto& [copy, original] : movedFrom) {
                const auto entry = movedFrom_.find(copy);
                if (entry != movedFrom_.end() && entry->second == original) movedFrom_.erase(entry);
            }
            const std::optional<Path> savedFrom = current;
            saving_ = true;
            model_.setProjectURL(target);
            saving_ = false;
            // Readings are kept beside the project, in the folder it now has.
            model_.saveEngineReadings(savedFrom);
            model_.markSaved(now(), DocumentSignature{revision, std::move(*outcome.value), nullptr});
            model_.showToast(QStringLiteral("Saved ") + QFileInfo(target).completeBaseName());
            endSave(true);
        });
}

void ProjectFiles::setExactFile(std::optional<ExactFile<ProjectDocument>> file) {
    exactFile_ = file ? std::make_shared<const ExactFile<ProjectDocument>>(std::move(*file)) : nullptr;
}

void ProjectFiles::endSave(bool saved, const QString& error) {
    writing_ = false;
    if (!error.isEmpty()) model_.setErrorMessage(error, ErrorHeading::save);
    SaveRequest request = std::move(saves_.front());
    saves_.pop_front();
    if (request.done) request.done(saved);
    // `done` may have asked for another save, which then writes already.
    if (writing_) return;
    if (saves_.empty())
        endWrite();
    else
        startSave();
}

void ProjectFiles::endWrite() {
    if (!writesProject() && !std::exchange(writesAnnounced_, true)) emit writesEnded();
}

bool ProjectFiles::hasContent() const {
    return model_.hasContent();
}

bool ProjectFiles::isEdited() const {
    return model_.isEdited();
}

QString ProjectFiles::projectStatus() const {
    if (!model_.projectURL())
        return hasContent() ? QStringLiteral("Not saved") : QStringLiteral("New project");
    if (isEdited()) return QStringLiteral("Edited · not saved");
    if (!model_.savedAt()) return QStringLiteral("Saved");
    return QStringLiteral("Saved ") + dateTimeText(*model_.savedAt(), now());
}

QString ProjectFiles::suggestedProjectName() const {
    std::optional<QDateTime> date;
    if (!model_.rides().isEmpty()) {
        const Ride& ride = *model_.rides().front()->ride();
        if (ride.telemetry().utcAtZero)
            date = toDateTime(*ride.telemetry().utcAtZero);
        else if (ride.creationDate())
            date = toDateTime(*ride.creationDate());
    }
    if (!date && !model_.photos().isEmpty())
        if (const auto& captured = model_.photos().front()->photo()->captureDate())
            date = toDateTime(*captured);
    if (!date && model_.pendingImport()) {
        for (const QString& file : *model_.pendingImport()) {
            const QDateTime born = QFileInfo(file).birthTime();
            if (born.isValid()) {
                date = born;
                break;
            }
        }
    }
    if (!date) return QStringLiteral("Untitled");
    return QStringLiteral("Ride ") + dateText(date->toLocalTime().date());
}

QStringList ProjectFiles::exportFiles() const {
    const QString folder = model_.settings().exportsFolderOfProject(model_.projectURL().value_or(QString()));
    const QDir directory(folder);
    if (!directory.exists()) return {};
    QFileInfoList entries = directory.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const QFileInfo& entry) {
                                     return !exportExtensions.contains(entry.suffix().toLower());
                                 }),
                  entries.end());
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    QStringList files;
    for (const QFileInfo& entry : entries)
        files.append(entry.absoluteFilePath());
    return files;
}

} // namespace vexa::app
