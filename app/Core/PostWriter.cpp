#include "app/Core/PostWriter.h"

#include "Core/ErrorText.h"
#include "Publish/StoredPost.h"
#include "app/Core/Task.h"
#include "platform/format/AtomicFile.h"
#include "platform/format/Leftovers.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace vexa::app {

namespace {

// Whether the file holds exactly `bytes`: what another run, a hand edit or a
// deletion left on disk decides, not what this run wrote last.
bool holds(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size != bytes.size()) return false;
    std::ifstream input(file, std::ios::binary);
    std::string present(bytes.size(), '\0');
    return input.read(present.data(), static_cast<std::streamsize>(present.size())) && present == bytes;
}

// The file's text; none when it is not there or too large to be a post.
std::optional<std::string> presentText(const std::filesystem::path& file) {
    try {
        return format::readWholeFile(file, maxStoredPostBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

// The files waiting for one folder. Writes of the folder run one at a time
// under `writing`, and each takes the newest files only once it holds it.
struct PostWriter::Folder {
    std::mutex writing;
    std::mutex lock;
    std::optional<Files> pending;
    QString told; // the failure last told, on the main thread; empty after a write that succeeded
};

PostWriter::PostWriter(QObject* parent) : QObject(parent) {}

PostWriter::~PostWriter() {
    for (auto& [path, folder] : folders_)
        writeNewest(path, *folder);
}

void PostWriter::write(const QString& folder, Files files) {
    std::shared_ptr<Folder>& shared = folders_[folder];
    if (!shared) shared = std::make_shared<Folder>();
    {
        const std::lock_guard hold(shared->lock);
        shared->pending = std::move(files);
    }
    runTask(
        this, [folder, shared] { return writeNewest(folder, *shared); },
        [this, shared](TaskOutcome<std::optional<QString>> outcome) {
            if (outcome.value) tell(*shared, *outcome.value);
        });
}

void PostWriter::flush() {
    for (auto& [path, folder] : folders_)
        tell(*folder, writeNewest(path, *folder));
}

void PostWriter::tell(Folder& folder, const std::optional<QString>& outcome) {
    if (!outcome) return;
    // The post's next save fails alike: the rider was told already.
    if (!outcome->isEmpty() && *outcome != folder.told) emit writeFailed(*outcome);
    folder.told = *outcome;
}

std::optional<QString> PostWriter::writeNewest(const QString& path, Folder& folder) {
    const std::lock_guard hold(folder.writing);
    std::optional<Files> taken;
    {
        const std::lock_guard take(folder.lock);
        taken.swap(folder.pending);
    }
    if (!taken) return std::nullopt;
    return writeFiles(path, *taken);
}

QString PostWriter::writeFiles(const QString& path, const Files& files) {
    // A folder that couldn't be made fails the write below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool made = QDir().mkdir(path);
    const std::filesystem::path base = path.toStdString();
    try {
        // Also when both files already hold what they should: a killed
        // writer's working files go all the same.
        format::removeLeftovers(base);
        const std::string text = files.text();
        // "post.json" first: a failure there leaves "post.txt" as it was.
        if (files.post)
            if (const auto json = storedPostText(*files.post, presentText(base / "post.json")))
                format::writeFileAtomically(base / "post.json", *json);
        if (!holds(base / "post.txt", text)) format::writeFileAtomically(base / "post.txt", text);
        return {};
    } catch (...) {
        // The folder made just now for the post goes again while it holds nothing.
        if (made) QDir().rmdir(path);
        return QString::fromStdString(describe(std::current_exception()).value_or("unknown error"));
    }
}

} // namespace vexa::app
