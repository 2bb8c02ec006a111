/*
 * Loads a JSON settings file once into a map of shared, immutable values, then answers typed
 * lookups from that map without going back to the disk. A change swaps a map entry and tells the
 * writer, which gets its content through the callback handed to it at construction. That callback
 * copies only the pointers and returns a second function that builds the JSON object, so a later
 * change cannot alter what an earlier copy holds.
 */
#include "app/Core/UserDefaults.h"

#include "app/Core/SafeFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vexa::app {
namespace {

// Settings are a few kilobytes; anything far larger is not ours.
constexpr qint64 largestFile = qint64(DefaultsWriter::largestFile);
// Whether values read fit the file when written back: numbers are written in
// their shortest form, which can be longer than the file spelled them (1E9
// for 1000000000.0), and a file the editor cannot write back is not its own.
bool fitsWrittenBack(const JSON& values) {
    try {
        return encodeCompact(values).size() <= DefaultsWriter::largestFile;
    } catch (const JSONEncodeError&) {
        return false;
    }
}

} // namespace

// The writer's callback reads values_ through this. writer_ is declared last and so destroyed
// first, which keeps values_ alive for a write made while the object goes.
UserDefaults::UserDefaults(QString file)
    : file_(std::move(file)), writer_(std::make_unique<DefaultsWriter>(
                                  file_, [this] { return [values = values_] { return object(values); }; })) {
    QFile input(file_);
    // A symbolic link whose target is missing does not count as existing, yet its name is taken,
    // so it goes on to fail the open below and is treated as unreadable.
    if (!input.exists() && !QFileInfo(file_).isSymLink()) return;
    if (!input.open(QIODevice::ReadOnly) || !QFileInfo(file_).isFile() || input.size() > largestFile) {
        input.close();
        unreadable(keepAside(file_));
        return;
    }
    input.close();
    try {
        ParsedJSON read =
            parseJSONFile(QFile::encodeName(file_).toStdString(), largestFile, DefaultsWriter::mostEntries);
        readPast_ = std::move(read.readPast);
        JSON& parsed = read.value;
        // Valid JSON that is not an object, such as a bare list, falls through to the unreadable
        // path just as a parse error does.
        if (parsed.is_object() && fitsWrittenBack(parsed)) {
            for (auto& [key, value] : parsed.items())
                values_.emplace(key, std::make_shared<const JSON>(std::move(value)));
            return;
        }
    } catch (const std::runtime_error&) {
    }
    // The parse may have filled this before the values were turned down; places in a rejected file
    // must not be reported for an empty map.
    readPast_ = {};
    unreadable(keepAside(file_));
}

void UserDefaults::unreadable(const std::optional<QString>& keptAs) {
    unreadable_ = true;
    keptAs_ = keptAs.value_or(QString());
    // A file that could not be kept aside is not written over either.
    if (!keptAs) writer_->hold(QStringLiteral("the file there could not be read and is kept as it is"));
}

// Works only on the map it is given, never on the members, so it can run on a copy while values_
// changes.
JSON UserDefaults::object(const Values& values) {
    JSON object = JSON::object();
    for (const auto& [key, value] : values)
        object.emplace(key, *value);
    return object;
}

QString UserDefaults::standardFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/settings.json");
}

ReadPast UserDefaults::readPastWithin(std::string_view key) const {
    // Appending the key as one step keeps a key with a slash whole: "a/b" names one entry, not b
    // inside a.
    return readPast_.within(JSON::json_pointer() / std::string(key));
}

bool UserDefaults::wasReadPast(std::string_view key) const {
    return readPast_.contains(JSON::json_pointer() / std::string(key));
}

// The pointer is borrowed from the map; setting or removing the key may free what it points to.
const JSON* UserDefaults::value(std::string_view key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? nullptr : found->second.get();
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    const JSON* found = value(key);
    if (!found || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

std::optional<std::string> UserDefaults::text(std::string_view key) const {
    const JSON* found = value(key);
    if (!found || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::vector<uint8_t>> UserDefaults::data(std::string_view key) const {
    const JSON* found = value(key);
    return found ? readData(*found) : std::nullopt;
}

JSON UserDefaults::dataValue(const std::vector<uint8_t>& bytes) {
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return JSON(raw.toBase64().toStdString());
}

std::optional<std::vector<uint8_t>> UserDefaults::readData(const JSON& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // Strict decoding turns stray characters into a failure instead of skipping them. The text
    // "AQID" gives the bytes 1, 2, 3.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return std::vector<uint8_t>(decoded.decoded.begin(), decoded.decoded.end());
}

bool UserDefaults::set(std::string_view key, JSON value) {
    try {
        // A trial encoding whose result is dropped: it throws for a value JSON cannot hold before
        // the map is touched.
        encodeCompact(value);
    } catch (const JSONEncodeError&) {
        return false;
    }
    values_.insert_or_assign(std::string(key), std::make_shared<const JSON>(std::move(value)));
    writer_->changed();
    return true;
}

bool UserDefaults::setData(std::string_view key, const std::vector<uint8_t>& bytes) {
    return set(key, dataValue(bytes));
}

void UserDefaults::remove(std::string_view key) {
    // Removing a missing key does not cause a write.
    if (const auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
        writer_->changed();
    }
}

} // namespace vexa::app
