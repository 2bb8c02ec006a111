#pragma once

#include "Publish/PublishLibrary.h"
#include "app/Core/StatusState.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace vexa::app {

// Reads and writes "Publish Library.json" behind the main thread, one at a
// time: a library of the most sets and links takes longer to read, and to
// check against the file before a save, than the window may wait. A write
// takes the newest library handed over only once the one before it has
// ended, so an older library never lands after a newer one.
class PublishLibraryStore : public QObject {
    Q_OBJECT

  public:
    // What a read found, and what the rider is told of it.
    struct Read {
        PublishLibrary library;
        QString said; // empty when there is nothing to tell
        ErrorHeading heading = ErrorHeading::read;
        std::size_t unknownBytes = 0; // what the file holds beyond the library
    };

    explicit PublishLibraryStore(QObject* parent = nullptr);
    // Writes what is still handed over, after the write under way.
    ~PublishLibraryStore() override;

    // Reads the file one at a time with the writes; `done` follows on the main
    // thread while the store lives, with none when the read failed
    // unforeseen. A file cut on reading is kept whole beside it, an
    // unreadable one set aside.
    void read(std::filesystem::path file, std::function<void(std::optional<Read>)> done);
    // Hands the library over and starts a write behind. One not made from
    // what a read gave keeps the file there aside first, as a save of a file
    // never read does.
    void write(std::filesystem::path file, PublishLibrary library, bool fromRead);
    // Writes the library still handed over now, on the calling thread, after
    // the write under way; a failure is reported as usual. A read under way
    // alone is not waited for.
    void flush();

  signals:
    // A write failed: why, in words.
    void writeFailed(QString reason);

  private:
    struct Pending;
    struct Shared;
    static Read readNow(Shared& shared, const std::filesystem::path& file);
    // The failure's text, empty when the write succeeded or nothing waited.
    static QString writeNewest(Shared& shared);

    std::shared_ptr<Shared> shared_;
};

} // namespace vexa::app
