#pragma once

#include "Core/KnownKeys.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/JobList.h"
#include "app/Files/FileLocation.h"
#include "app/Files/VolumeProbe.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vexa::app {

// The open project as files on disk: saving into the project's own folder,
// the saved state in words, the exports listing, and copies of media into the
// project's "media" folder. One per model, a child of it; it fills the
// model's copy hooks, so imports copy by the settings' policy.
class ProjectFiles : public QObject {
    Q_OBJECT

  public:
    // The model's project files, made on first use.
    static ProjectFiles& of(AppModel& model);

    // Tests stand other volumes and another clock.
    void setVolumeProbe(const VolumeProbe& probe) { probe_ = &probe; }
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // How a save writes the document (ProjectDocument::write); tests stand
    // in their own, called off the main thread.
    using Writer = std::function<void(const ProjectDocument&, const std::filesystem::path&)>;
    void setWriter(Writer writer) { writer_ = std::move(writer); }
    // The project's file as an open read it, when it held the document and
    // nothing more: a save reads it again only once it has changed.
    void setExactFile(std::optional<ExactFile<ProjectDocument>> file);

    // Saving
    // Whether a save wrote the project file, told on the main thread once it ended.
    using SaveDone = std::function<void(bool saved)>;
    // Saves to the project file, or asks for a name (and, where saving would
    // replace another project, for a confirmation) with the Save Project sheet:
    // then `done` is told at once that nothing was saved.
    void saveCurrent(SaveDone done = {});
    // Writes the project file into its folder: asking for P/N.json writes
    // P/N/N.json. The model's state is copied at once (AppModel::documentSnapshot);
    // the document is made of it, with its bookmarks, then encoded and written
    // off the main thread, after any save before it has ended. `done` gets
    // false, with the error shown, when it could not be written.
    void saveProject(const QString& file, SaveDone done = {});
    // A save runs or waits.
    bool isSaving() const { return !saves_.empty(); }
    // A job that will write the project runs: a save, or a media copy's
    // reopen on its copies and the save that ends it.
    bool writesProject() const { return isSaving() || reopens_ > 0; }
    // The file a save of `file` writes.
    QString saveTarget(const QString& file) const;
    // Saving the loose project file `file` (P/N.json) would replace the other
    // project at P/N/N.json.
    bool saveReplacesAnother(const QString& file) const;
    bool hasContent() const;
    bool isEdited() const;
    // "New project", "Not saved", "Edited · not saved", "Saved 9:05 AM".
    QString projectStatus() const;
    // "Ride Mar 3, 2026" from the first ride, photo or waiting file with a date.
    QString suggestedProjectName() const;
    // The open project's folder (the projects folder's "Untitled" before a save).
    QString projectFolder() const;
    // Movies and pictures in the exports folder, newest first.
    QStringList exportFiles() const;

    // Media copies
    bool needsCopy(const QString& file) const;
    // Camera chapters widened to their whole recording, each file once.
    static QStringList withChapters(const QStringList& files);
    FileLocation location(const QString& file) const;
    // Copies what needs it (everything outside the project with `all`) into
    // "media", then hands back the file to use for each input, or nothing when
    // stopped. Copies run one after another, in the order asked.
    void copyIntoProject(QStringList files, bool all, std::function<void(std::optional<QStringList>)> done);
    // Every media file the project refers to, each once.
    QStringList mediaFiles() const;
    qsizetype mediaOutsideCount() const;
    // What lies outside the project's folder, each file looked at on disk
    // (perhaps a slow card) off the main thread; `done` follows, with nothing
    // once another project is open.
    void summarizeMediaOutside(std::function<void(std::optional<MediaSummary>)> done);
    // Asks for a name first, then whether to copy; or says why there is nothing to copy.
    void askToCopyMedia();
    // Copies all outside media in and points the project at the copies.
    void copyMediaIntoProject(std::function<void()> done = {});

  signals:
    // The last job that would write the project has ended.
    void writesEnded();

  private:
    explicit ProjectFiles(AppModel& model);

    struct CopyRequest {
        QStringList files;
        bool all = false;
        std::function<void(std::optional<QStringList>)> done;
        uint64_t generation = 0;
    };
    struct PlannedCopy {
        QString file;
        bool copy = false;
    };
    void startNextCopy();
    // Copies the outside media `files` in, then reopens the project on them.
    void copyAndReopen(const QString& file, const QStringList& files, uint64_t generation,
                       std::function<void()> finish);
    // Opens the project again on the media's copies (`moved`, by the
    // originals' paths) and saves it, the posts following.
    void reopenOnCopies(const QString& file, std::map<std::string, std::string> moved, uint64_t generation,
                        std::function<void()> finish);
    void finishCopy(std::optional<QStringList> result, std::function<void(std::optional<QStringList>)> done);
    // Off the main thread: the file to use for each planned one. Files that
    // could not be copied stay where they are, named in `failures`; a stop
    // throws Cancelled.
    static QStringList runCopy(const std::vector<PlannedCopy>& plan, const QString& media,
                               const std::stop_token& stop, const Progress& progress,
                               const JobList::Steps& steps, QStringList& failures);
    // A save that never replaces another project: that goes through the sheet.
    void saveWithoutReplacing(const QString& file, SaveDone done);
    struct SaveRequest {
        QString file;
        SaveDone done;
    };
    // Copies the document for the first waiting save and writes it off the main thread.
    void startSave();
    void endSave(bool saved, const QString& error = {});
    void projectReplaced();
    // Announces writesEnded once nothing writes the project any more.
    void endWrite();
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

    AppModel& model_;
    const VolumeProbe* probe_;
    std::function<QDateTime()> clock_;
    // Counts projects: a copy or its continuation belongs to the one it started in.
    uint64_t generation_ = 0;
    // The originals of media copied into the project, by their copies, until
    // a save writes the copies: the file names the originals until then.
    EarlierNames movedFrom_;
    // What needsCopy told, for the project and policy it told it for. An
    // import asks it of each of its files three times in the turn that plans
    // it: each file's answer and each volume's are kept for that turn only,
    // as cards come and go.
    struct CopyAnswers {
        std::optional<QString> projectURL;
        ImportCopy policy = ImportCopy::never;
        QString projectFolder;
        std::map<QString, bool> files;
        std::map<uint64_t, bool> removableVolumes;
    };
    CopyAnswers& copyAnswers() const;
    // Whether the file lies on a memory card or another removable drive.
    bool onRemovableVolume(CopyAnswers& answers, const QString& file) const;
    mutable std::optional<CopyAnswers> copyAnswers_;
    bool saving_ = false;
    Writer writer_;
    // The project's file as last read or written whole, while it holds the document and nothing more.
    std::shared_ptr<const ExactFile<ProjectDocument>> exactFile_;
    // Saves asked for, one after another: the first one writes.
    std::deque<SaveRequest> saves_;
    bool writing_ = false;
    // Media copies reopening the project on their copies.
    int reopens_ = 0;
    bool writesAnnounced_ = true;
    bool copying_ = false;
    std::deque<CopyRequest> copies_;
};

} // namespace vexa::app
