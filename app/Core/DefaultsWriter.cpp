#include "app/Core/DefaultsWriter.h"

#include "Core/KnownKeys.h"
#include "app/Core/Task.h"
#include "platform/format/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <mutex>
#include <optional>

namespace vexa::app {

// What the main thread hands to the writes: the newest values not yet taken.
// Writes run one at a time under `writing`, and each takes the newest values
// only once it holds that lock, so older values never land after newer ones.
struct DefaultsWriter::Shared {
    QString file;
    std::optional<QString> held; // why the file is never written; set before any write starts
    std::mutex writing;
    std::mutex lock;
    std::optional<Values> pending;
};

DefaultsWriter::DefaultsWriter(QString file, std::function<Contents()> snapshot)
    : shared_(std::make_shared<Shared>()), snapshot_(std::move(snapshot)) {
    shared_->file = std::move(file);
    timer_.setSingleShot(true);
    timer_.setInterval(delayMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &DefaultsWriter::writeBehind);
}

DefaultsWriter::~DefaultsWriter() {
    if (!isDue()) return;
    // Nobody is left to hear of a failure here; flush() first to know.
    writeNow(*shared_, {snapshot_(), version_});
}

void DefaultsWriter::hold(const QString& why) {
    const std::lock_guard hold(shared_->writing);
    shared_->held = why;
}

void DefaultsWriter::changed() {
    ++version_;
    // Changes within the delay join the write the first one started.
    if (!timer_.isActive()) timer_.start();
}

void DefaultsWriter::hand(uint64_t version) {
    const std::lock_guard hold(shared_->lock);
    shared_->pending = Values{snapshot_(), version};
}

bool DefaultsWriter::flush() {
    timer_.stop();
    // Also after a write that failed, or one still under way. The values are
    // written here, not handed over: a write behind starting meanwhile could
    // take them, and its outcome would reach this thread only later.
    if (isDue()) finished(writeNow(*shared_, {snapshot_(), version_}));
    return !isDue();
}

void DefaultsWriter::writeBehind() {
    hand(version_);
    runTask(
        this, [shared = shared_] { return writeNewest(*shared); },
        [this](TaskOutcome<Outcome> outcome) {
            if (outcome.value) finished(*outcome.value);
        });
}

DefaultsWriter::Outcome DefaultsWriter::writeNewest(Shared& shared) {
    const std::lock_guard hold(shared.writing);
    std::optional<Values> taken;
    {
        const std::lock_guard take(shared.lock);
        taken.swap(shared.pending);
    }
    if (!taken) return {};
    return writeFile(shared, *taken);
}

DefaultsWriter::Outcome DefaultsWriter::writeNow(Shared& shared, const Values& newest) {
    const std::lock_guard hold(shared.writing);
    {
        // Values handed over earlier are no newer: no write behind needs to take them.
        const std::lock_guard take(shared.lock);
        shared.pending.reset();
    }
    return writeFile(shared, newest);
}

std::string DefaultsWriter::encoded(const JSON& values) {
    std::string text = encodePretty(values);
    // Indenting must not take the file past what is read back.
    if (text.size() > largestFile) text = encodeCompact(values);
    return text;
}

namespace {

// The file as the defaults read it at the start, its lists and objects kept
// to their most: a hostile file costs no more here than there. One read past
// holds more than any values written, so it is none to leave as it is.
std::optional<JSON> storedValues(const std::filesystem::path& file) {
    try {
        ParsedJSON stored = parseJSONFile(file, DefaultsWriter::largestFile, DefaultsWriter::mostEntries);
        if (stored.listsCut > 0) return std::nullopt;
        return std::move(stored.value);
    } catch (const std::runtime_error&) {
        // No file there, or none the defaults read: nothing to compare with.
        return std::nullopt;
    }
}

} // namespace

DefaultsWriter::Outcome DefaultsWriter::writeFile(const Shared& shared, const Values& taken) {
    if (shared.held) return {taken.version, *shared.held};
    const std::filesystem::path file = shared.file.toStdString();
    // Every value is kept, those of keys the editor does not know too: the
    // values are the file's whole object. Values set again as they were
    // (shown, not changed) leave it as it is.
    const JSON values = taken.contents();
    const std::optional<JSON> json = rewriteStored(
        storedValues(file), values, [&values] { return values; }, [](const JSON& stored) { return stored; });
    if (!json) return {taken.version, {}};
    const std::string text = encoded(*json);
    // A file the next start would refuse to read is never written over a good one.
    if (text.size() > largestFile)
        return {taken.version, QStringLiteral("the settings are too large to be read back")};
    QDir().mkpath(QFileInfo(shared.file).absolutePath());
    try {
        format::writeFileAtomically(file, text);
    } catch (const format::SaveError& error) {
        return {taken.version, QString::fromStdString(error.reason)};
    }
    return {taken.version, {}};
}

void DefaultsWriter::finished(const Outcome& outcome) {
    if (outcome.version == 0) return;
    if (outcome.error.isEmpty()) {
        written_ = std::max(written_, outcome.version);
        reported_ = false;
        return;
    }
    // The values stay due: the next change or flush writes them again. A late
    // failure of an older text says nothing about the file now.
    if (reported_ || outcome.version <= written_) return;
    reported_ = true;
    emit writeFailed(QStringLiteral("Couldn't save the settings to %1: %2")
                         .arg(QDir::toNativeSeparators(shared_->file), outcome.error));
}

} // namespace vexa::app
