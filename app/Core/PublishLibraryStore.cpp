#include "app/Core/PublishLibraryStore.h"

#include "Core/CountCap.h"
#include "app/Core/ListCutText.h"
#include "app/Core/Task.h"

#include <mutex>
#include <optional>

namespace vexa::app {

// A library handed over to be written.
struct PublishLibraryStore::Pending {
    std::filesystem::path file;
    PublishLibrary library;
    bool fromRead = false;
};

// The file and the library waiting for it. Reads and writes run one at a
// time under `working`; a write takes the newest library only once it holds it.
struct PublishLibraryStore::Shared {
    std::mutex working;
    std::optional<PublishLibraryFile> file; // what it knows of the file it read or wrote last
    std::mutex lock;
    std::optional<Pending> pending;
    bool writing = false; // a write has taken its library and not yet ended

    // Whether a write waits or is under way: a read under way is not waited for.
    bool writeToEnd() {
        const std::lock_guard hold(lock);
        return pending || writing;
    }
    PublishLibraryFile& at(const std::filesystem::path& path) {
        if (!file || file->path() != path) file.emplace(path);
        return *file;
    }
};

PublishLibraryStore::PublishLibraryStore(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {}

PublishLibraryStore::~PublishLibraryStore() {
    if (shared_->writeToEnd()) writeNewest(*shared_);
}

void PublishLibraryStore::read(std::filesystem::path file, std::function<void(std::optional<Read>)> done) {
    runTask(
        this, [shared = shared_, file = std::move(file)] { return readNow(*shared, file); },
        [done = std::move(done)](TaskOutcome<Read> outcome) { done(std::move(outcome.value)); });
}

void PublishLibraryStore::write(std::filesystem::path file, PublishLibrary library, bool fromRead) {
    {
        const std::lock_guard hold(shared_->lock);
        shared_->pending = Pending{std::move(file), std::move(library), fromRead};
    }
    runTask(
        this, [shared = shared_] { return writeNewest(*shared); },
        [this](TaskOutcome<QString> outcome) {
            if (outcome.value && !outcome.value->isEmpty()) emit writeFailed(*outcome.value);
        });
}

void PublishLibraryStore::flush() {
    if (!shared_->writeToEnd()) return;
    if (const QString failure = writeNewest(*shared_); !failure.isEmpty()) emit writeFailed(failure);
}

PublishLibraryStore::Read PublishLibraryStore::readNow(Shared& shared, const std::filesystem::path& path) {
    const std::lock_guard hold(shared.working);
    PublishLibraryFile& file = shared.at(path);
    const ListCutting lists; // which lists, when some were cut
    Read read;
    read.library = file.load();
    read.unknownBytes = file.unknownBytes();
    const QString name = QString::fromUtf8(PublishLibraryFile::fileName.data(),
                                           static_cast<qsizetype>(PublishLibraryFile::fileName.size()));
    if (file.wasCut()) {
        read.heading = ErrorHeading::shortened;
        ListCuts cuts = lists.cuts();
        cuts.addParsed(file.readPast().lists, file.readPast().objects);
        const QString cutWhat =
            !cuts.empty() ? u' ' + listCutText(cuts)
                          : QStringLiteral(" held text longer than its fields take; it shows shortened");
        try {
            const format::KeptCopy kept = file.keepWhole();
            if (kept.made)
                read.said = name + cutWhat + QStringLiteral(", and the whole file was kept as ") +
                            QString::fromStdString(kept.path.filename().string()) + QStringLiteral(".");
        } catch (const format::CopyError& failure) {
            read.said = name + cutWhat + QStringLiteral(", but ") + QString::fromStdString(failure.reason) +
                        QStringLiteral(", so it isn't saved until one can be kept.");
        }
    }
    if (!file.readError()) return read;
    // Said once: the rider would otherwise take the empty library for the sets and links lost.
    read.heading = ErrorHeading::read;
    try {
        const std::filesystem::path kept = file.setAside();
        read.said = name + QStringLiteral(" couldn't be read; it was kept as ") +
                    QString::fromStdString(kept.filename().string()) + QStringLiteral(".");
    } catch (const std::exception& failure) {
        read.said = name + QStringLiteral(" couldn't be read; it was left as it is: ") +
                    QString::fromStdString(failure.what());
    }
    return read;
}

QString PublishLibraryStore::writeNewest(Shared& shared) {
    const std::lock_guard hold(shared.working);
    std::optional<Pending> taken;
    {
        const std::lock_guard take(shared.lock);
        taken.swap(shared.pending);
        shared.writing = taken.has_value();
    }
    if (!taken) return {};
    QString failure;
    // What the file held was not shown, or not yet: it is no library to write over.
    if (!taken->fromRead) shared.file.emplace(taken->file);
    try {
        shared.at(taken->file).save(taken->library);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    const std::lock_guard done(shared.lock);
    shared.writing = false;
    return failure;
}

} // namespace vexa::app
