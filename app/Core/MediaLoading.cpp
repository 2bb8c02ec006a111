/*
 * Reads media files into Loaded values and converts between paths and display text. The
 * single-file readers pass their work to guarded, which catches what they throw, so callers get a
 * result to inspect instead of an exception. loadActivities spreads many files over several tasks
 * sharing one Reads block: the tasks fill its slots on pool threads, and their answers count down
 * on the main thread until the last one calls done.
 */
#include "app/Core/MediaLoading.h"

#include "Activity/ActivityFile.h"
#include "Core/ErrorText.h"
#include "Core/Job.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace vexa::app {

namespace {

// When read throws, the value is left empty: a cancellation sets cancelled and leaves error blank,
// while another exception gives its description, or "failed" when it has none.
template <class Value, class Read> Loaded<Value> guarded(Read read) {
    try {
        return {read(), QString(), false};
    } catch (...) {
        const auto error = std::current_exception();
        if (isCancellation(error)) return {Value{}, QString(), true};
        return {Value{}, QString::fromStdString(describe(error).value_or("failed")), false};
    }
}

} // namespace

Loaded<std::shared_ptr<const Ride>> loadRide(const std::vector<std::filesystem::path>& chapters,
                                             std::optional<std::filesystem::path> gpx, double gpxOffset,
                                             std::stop_token stop) {
    return guarded<std::shared_ptr<const Ride>>([&] {
        RideLoadOptions options;
        options.gpx = std::move(gpx);
        options.gpxOffset = gpxOffset;
        return Ride::load(chapters, options, stop);
    });
}

Loaded<std::shared_ptr<const Activity>> loadActivity(const std::filesystem::path& file) {
    return guarded<std::shared_ptr<const Activity>>(
        [&] { return std::make_shared<const Activity>(ActivityFile::load(file)); });
}

void loadActivities(QObject* owner, std::vector<std::filesystem::path> files, std::stop_token stop,
                    std::function<void(std::optional<LoadedActivities>)> done) {
    // A thousand files read one after another would take seconds a core: each
    // reader takes the next file until none is left, and the last to end answers.
    struct Reads {
        std::vector<std::filesystem::path> files;
        LoadedActivities loaded;
        std::atomic<size_t> next = 0;
        int running = 0; // main thread
        bool stopped = false;
        std::function<void(std::optional<LoadedActivities>)> done;
    };
    auto reads = std::make_shared<Reads>();
    // Sized before files is moved from, and not resized while the readers run, so they can write
    // to different slots without a lock.
    reads->loaded.resize(files.size());
    reads->files = std::move(files);
    reads->done = std::move(done);
    // An empty list still gets one reader, or done would not be called. With 8 pool threads, 0
    // files give 1 reader, 3 give 3 and 1000 give 8.
    const size_t readers =
        std::clamp<size_t>(reads->files.size(), 1, size_t(taskPoolThreads(TaskPool::quick)));
    // Set before the first task starts, since each answer counts it down.
    reads->running = int(readers);
    for (size_t r = 0; r < readers; ++r)
        runTask(
            owner, {.stop = stop},
            [reads](std::stop_token stop) {
                // The atomic next++ gives no index out twice. With 2 files and 2 readers, indexes
                // 0 and 1 are read, and 2 and 3 end the loops.
                for (size_t k = reads->next++; k < reads->files.size(); k = reads->next++) {
                    // Thrown outside guarded, so a stop ends this reader's task; a file that
                    // merely fails fills its slot with an error and the loop goes on.
                    throwIfStopped(stop);
                    reads->loaded[k] = loadActivity(reads->files[k]);
                }
            },
            [reads](TaskOutcome<void> outcome) {
                // One cancelled reader is enough to drop the whole result, as its slots may be
                // unread.
                reads->stopped = reads->stopped || outcome.cancelled;
                if (--reads->running > 0) return;
                // Taken out, so what it holds goes here, on the main thread,
                // not with the last reader's work on its pool thread.
                const auto done = std::move(reads->done);
                if (reads->stopped) return done(std::nullopt);
                done(std::move(reads->loaded));
            });
}

Loaded<std::shared_ptr<const Photo>> loadPhoto(const std::filesystem::path& file) {
    return guarded<std::shared_ptr<const Photo>>([&] { return Photo::load(file); });
}

Loaded<std::optional<MusicBed>> loadSong(const std::filesystem::path& file, std::stop_token stop) {
    return guarded<std::optional<MusicBed>>(
        [&] { return std::optional<MusicBed>(MusicBed::load(file, stop)); });
}

std::filesystem::path filePath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QString fileName(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

QString failureLine(const QString& name, const QString& error) {
    // For "a.gpx", the error "no points" becomes "a.gpx: no points", while "a.gpx: no points" is
    // returned as it is.
    const QString named = name + QStringLiteral(": ");
    return error.startsWith(named) ? error : named + error;
}

} // namespace vexa::app
