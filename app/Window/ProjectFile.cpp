#include "app/Window/ProjectFile.h"

#include "Core/CountCap.h"
#include "app/Core/SafeFiles.h"
#include "platform/format/AtomicFile.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace vexa::app {

ProjectDocument readProjectFile(const std::filesystem::path& file, std::optional<ListCut>* cut) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (error || !std::filesystem::exists(status))
        throw std::runtime_error("the file “" + file.filename().string() + "” doesn't exist.");
    if (!std::filesystem::is_regular_file(status)) throw std::runtime_error("it is not a regular file.");
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > maxProjectFileBytes)
        throw std::runtime_error("the file is too large to be a project.");
    try {
        const JSON json = parseJSON(format::readWholeFile(file, maxProjectFileBytes), mostProjectEntries);
        if (!ProjectDocument::holdsProject(json))
            throw std::runtime_error("it holds none of a project's settings.");
        return ProjectDocument::fromJSON(json, cut);
    } catch (const JSONDecodeError& error) {
        if (error.problem().empty()) throw;
        if (error.path().empty()) throw std::runtime_error(error.problem() + ".");
        throw std::runtime_error("the value of “" + error.path() + "” is wrong: " + error.problem() + ".");
    }
}

namespace {

std::size_t clipsPastCut(const ProjectDocument& document, const ListCut& cut) {
    const auto past = [](const std::optional<int64_t>& index, std::size_t kept) {
        return index && *index >= 0 && std::size_t(*index) >= kept;
    };
    return std::size_t(
        std::count_if(document.timeline.begin(), document.timeline.end(), [&](const auto& clip) {
            if (clip.photo) return cut.path == "photos" && past(clip.photo, document.photos.size());
            return cut.path == "rides" && past(clip.ride, document.rides.size());
        }));
}

} // namespace

OpenedProjectFile openProjectFile(const QString& file) {
    OpenedProjectFile opened;
    opened.document = readProjectFile(file.toStdString(), &opened.cut);
    if (!opened.cut) return opened;
    opened.clipsLeftOut = clipsPastCut(opened.document, *opened.cut);
    try {
        const format::KeptCopy kept = keepWhole(file);
        if (kept.made) opened.keptWhole = QFile::decodeName(kept.path.c_str());
    } catch (const format::CopyError& failure) {
        opened.document = {};
        opened.notKeptWhy = QString::fromStdString(failure.reason);
    }
    return opened;
}

} // namespace vexa::app

namespace vexa::app {

std::filesystem::path freeProjectFile(const std::filesystem::path& projectsFolder, const std::string& name) {
    for (int number = 1;; ++number) {
        const std::string taken = numberedStem(QString::fromStdString(name), number).toStdString();
        const std::filesystem::path file = projectsFolder / taken / (taken + ".json");
        std::error_code error;
        if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found)
            return file;
    }
}

} // namespace vexa::app
