#include "app/Core/DefaultsWriter.h"

#include "Core/JSONCoding.h"
#include "Core/UUID.h"
#include "app/Core/Task.h"
#include "platform/format/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    return encodeWithin(values, largestFile);
}

namespace {

// The text of each member of the object `text` holds, by its key, found by
// one scan that follows only strings and brackets: the text parsed already,
// so it is JSON.
std::map<std::string, std::string_view> memberTexts(std::string_view text) {
    std::map<std::string, std::string_view> members;
    std::size_t at = text.find('{');
    if (at == std::string_view::npos) return members;
    ++at;
    const auto skipSpace = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    };
    const auto skipString = [&] {
        for (++at; at < text.size() && text[at] != '"'; ++at)
            if (text[at] == '\\') ++at;
        ++at;
    };
    for (;;) {
        skipSpace();
        if (at >= text.size() || text[at] != '"') break;
        const std::size_t keyStart = at;
        skipString();
        const std::string key = parseJSON(text.substr(keyStart, at - keyStart)).get<std::string>();
        skipSpace();
        if (at >= text.size() || text[at] != ':') break;
        ++at;
        skipSpace();
        const std::size_t valueStart = at;
        for (int depth = 0; at < text.size();) {
            const char c = text[at];
            if (c == '"') {
                skipString();
                continue;
            }
            if (depth == 0 && (c == ',' || c == '}')) break;
            if (c == '[' || c == '{') ++depth;
            if (c == ']' || c == '}') --depth;
            ++at;
        }
        std::size_t valueEnd = at;
        while (valueEnd > valueStart && std::isspace(static_cast<unsigned char>(text[valueEnd - 1])))
            --valueEnd;
        members.insert_or_assign(key, text.substr(valueStart, valueEnd - valueStart));
        if (at >= text.size() || text[at] != ',') break;
        ++at;
    }
    return members;
}

// What the file is to hold for `values` over its `present` text (none: no
// file, or none the defaults read): nothing when it holds them already,
// however laid out. The defaults read the file with its lists and objects
// cut to their most, so a hostile file costs no more here than there; each
// value that is still as read there, and each member the start never
// reached, is written back as the file's own text of it, whole, as every
// stored kind writes back what the editor did not change however long.
std::optional<std::string> settingsText(const JSON& values, const std::optional<std::string>& present) {
    std::optional<ParsedJSON> read;
    if (present) try {
            read = parseBoundedJSON(*present, DefaultsWriter::mostEntries);
        } catch (const std::exception&) {
            // None the defaults read: nothing to keep from it.
        }
    if (!read || !read->value.is_object()) return DefaultsWriter::encoded(values);
    const JSON& stored = read->value;
    if (read->listsCut == 0 && read->objectsCut == 0) {
        if (values == stored) return std::nullopt;
        return DefaultsWriter::encoded(values);
    }
    const std::map<std::string, std::string_view> texts = memberTexts(*present);
    // Each value written as the file's text stands in the encoding as a text
    // no value holds, replaced once encoded.
    const std::string mark = "kept " + UUID::random().text() + " ";
    JSON written = values;
    std::vector<std::string_view> kept;
    bool changed = values.size() != stored.size();
    for (auto& [key, value] : written.items()) {
        const auto before = stored.find(key);
        const auto text = texts.find(key);
        if (before == stored.end() || *before != value || text == texts.end()) {
            changed = true;
            continue;
        }
        value = mark + std::to_string(kept.size());
        kept.push_back(text->second);
    }
    for (const auto& [key, text] : texts)
        if (!stored.contains(key) && !values.contains(key)) {
            changed = true;
            written[key] = mark + std::to_string(kept.size());
            kept.push_back(text);
        }
    if (!changed) return std::nullopt;
    // The marks are put back in one pass, sized first: a search from the start
    // for each of thousands of kept members would cost their count times the
    // encoding's length.
    const std::string encoded = DefaultsWriter::encoded(written);
    const std::string quotedMark = '"' + mark;
    const auto eachMark = [&](const auto& take) {
        std::size_t from = 0;
        for (std::size_t found; (found = encoded.find(quotedMark, from)) != std::string::npos;) {
            const std::size_t digits = found + quotedMark.size();
            const std::size_t end = encoded.find('"', digits);
            std::size_t index = kept.size();
            if (end != std::string::npos)
                std::from_chars(encoded.data() + digits, encoded.data() + end, index);
            if (index >= kept.size()) {
                from = digits;
                continue;
            }
            take(found, end + 1, kept[index]);
            from = end + 1;
        }
    };
    std::size_t size = encoded.size();
    eachMark([&](std::size_t start, std::size_t end, std::string_view keptText) {
        size = size - (end - start) + keptText.size();
    });
    std::string text;
    text.reserve(size);
    std::size_t copied = 0;
    eachMark([&](std::size_t start, std::size_t end, std::string_view keptText) {
        text.append(encoded, copied, start - copied).append(keptText);
        copied = end;
    });
    text.append(encoded, copied);
    return text;
}

} // namespace

DefaultsWriter::Outcome DefaultsWriter::writeFile(const Shared& shared, const Values& taken) {
    if (shared.held) return {taken.version, *shared.held};
    const std::filesystem::path file = shared.file.toStdString();
    // Every value is kept, those of keys the editor does not know too: the
    // values are the file's whole object. Values set again as they were
    // (shown, not changed) leave it as it is.
    std::optional<std::string> present;
    try {
        present = format::readWholeFile(file, largestFile);
    } catch (const std::exception&) {
        // No file there, or none the defaults read: nothing to keep or compare with.
    }
    const std::optional<std::string> json = settingsText(taken.contents(), present);
    present.reset();
    if (!json) return {taken.version, {}};
    const std::string& text = *json;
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
