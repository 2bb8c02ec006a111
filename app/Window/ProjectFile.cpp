/*
 * Reads a project file into a document and finds a free place for a new one. readProjectFile
 * checks the file before parsing it and throws errors worded for the user. openProjectFile builds
 * on it: when lists were cut, it counts what now points at entries left out and keeps a whole copy
 * of the file. Its result carries a failed copy as a reason, while read errors are thrown on to
 * the caller.
 */
#include "app/Window/ProjectFile.h"

#include "Core/CountCap.h"
#include "app/Core/SafeFiles.h"
#include "platform/concurrency/FreedMemory.h"
#include "platform/format/AtomicFile.h"
#include "platform/format/FileStamp.h"

#include <QFile>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace vexa::app {

ProjectDocument readProjectFile(const std::filesystem::path& file, ListCuts* cuts,
                                std::optional<ExactFile<ProjectDocument>>* exact) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (error || !std::filesystem::exists(status))
        throw std::runtime_error("the file “" + file.filename().string() + "” doesn't exist.");
    // Keeps folders, pipes and devices away from the size check and the parser.
    if (!std::filesystem::is_regular_file(status)) throw std::runtime_error("it is not a regular file.");
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > maxProjectFileBytes)
        throw std::runtime_error("the file is too large to be a project.");
    try {
        // Taken before the read and compared after it: an equal stamp tells that the file wasn't
        // seen to change meanwhile, so the document belongs to that stamp.
        const std::optional<format::FileStamp> before = format::fileStamp(file);
        const JSON json = parseJSONFile(file, maxProjectFileBytes, mostProjectEntries).value;
        // Well-formed JSON of another kind is refused here, instead of opening as an empty
        // project.
        if (!ProjectDocument::holdsProject(json))
            throw std::runtime_error("it holds none of a project's settings.");
        ProjectDocument document = ProjectDocument::fromJSON(json, cuts);
        // Set just when the caller asked, the stamp held and the document is whole by its own
        // check against the JSON; otherwise `exact` is left as it was.
        if (exact && before && format::fileStamp(file) == before && document.isWhole(json))
            *exact = {file, *before, std::make_shared<const ProjectDocument>(document)};
        return document;
    } catch (const JSONDecodeError& error) {
        // An error without a problem text goes on unchanged; one without a path gives the problem
        // alone, as there is no value to name.
        if (error.problem().empty()) throw;
        if (error.path().empty()) throw std::runtime_error(error.problem() + ".");
        throw std::runtime_error("the value of “" + error.path() + "” is wrong: " + error.problem() + ".");
    }
}

namespace {

// Whether an index into a list read to its most points past what was kept.
// A list is known cut when named; among those past the few named, one held
// at its most is taken as cut, as an index past it would point nowhere anyway.
class PastCut {
  public:
    // With "rides" named as cut and 500 kept, index 499 is still there and 500 is past the cut. A
    // list not named counts as cut just when others were cut and it is full.
    PastCut(const ListCuts& cuts, std::string_view path, std::size_t kept, std::size_t most)
        : cut_(std::any_of(cuts.named.begin(), cuts.named.end(),
                           [&](const ListCut& cut) { return cut.path == path; }) ||
               (cuts.others > 0 && kept == most)),
          kept_(kept) {}

    bool operator()(const std::optional<int64_t>& index) const {
        // A negative index was wrong before any cut, so it isn't counted.
        return cut_ && index && *index >= 0 && std::size_t(*index) >= kept_;
    }

  private:
    bool cut_;
    std::size_t kept_;
};

} // namespace

OpenedProjectFile openProjectFile(const QString& file) {
    OpenedProjectFile opened;
    opened.document = readProjectFile(file.toStdString(), &opened.cuts, &opened.exactFile);
    // The file's parsed text is gone: a large one's memory is the system's again.
    concurrency::returnFreedMemory();
    if (opened.cuts.empty()) return opened;
    const ProjectDocument& document = opened.document;
    const PastCut pastRides(opened.cuts, "rides", document.rides.size(), mostRides);
    const PastCut pastPhotos(opened.cuts, "photos", document.photos.size(), mostPhotos);
    opened.clipsLeftOut =
        std::size_t(std::count_if(document.timeline.begin(), document.timeline.end(), [&](const auto& clip) {
            // A clip with a photo is judged by the photo alone, so each clip counts at most once.
            return clip.photo ? pastPhotos(clip.photo) : pastRides(clip.ride);
        }));
    opened.comparisonLeftOut =
        document.compare && (pastRides(document.compare->a) || pastRides(document.compare->b));
    // Runs just when something was cut. On failure the document is emptied and the reason set,
    // which finishOpen takes as a refusal; the cuts stay for its message.
    try {
        const format::KeptCopy kept = keepWhole(file);
        // If no copy was made the path stays empty, and finishOpen then shows no notice.
        if (kept.made) opened.keptWhole = QFile::decodeName(kept.path.c_str());
    } catch (const format::CopyError& failure) {
        opened.document = {};
        opened.notKeptWhy = QString::fromStdString(failure.reason);
    }
    return opened;
}

} // namespace vexa::app

namespace vexa::app {

// Tries numbers from 1 until the file's path is unused; each project gets a folder of its own
// name, as in "Tour/Tour.json". Nothing is created, so the path isn't reserved for the caller.
std::filesystem::path freeProjectFile(const std::filesystem::path& projectsFolder, const std::string& name) {
    for (int number = 1;; ++number) {
        const std::string taken = numberedStem(QString::fromStdString(name), number).toStdString();
        const std::filesystem::path file = projectsFolder / taken / (taken + ".json");
        std::error_code error;
        // Links aren't followed, so a link whose target is gone still counts as taken.
        if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found)
            return file;
    }
}

} // namespace vexa::app
