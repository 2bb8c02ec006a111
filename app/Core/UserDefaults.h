#pragma once

#include "Core/Bookmark.h"
#include "Core/JSONCoding.h"
#include "app/Core/DefaultsWriter.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::app {

// The user's defaults: one JSON object of typed values in a file of the XDG
// config folder. Types survive the round trip (a Boolean stays a Boolean, so a
// value of the wrong type can be told apart and read as the default). Changes
// are written behind (DefaultsWriter): the whole file, atomically, shortly
// after a run of changes, at flush() and when the object goes.
class UserDefaults {
  public:
    // Reads `file` once; a missing, unreadable or malformed file starts empty
    // (an unreadable or malformed one is first moved aside beside it as
    // NAME.unreadable, so it is not lost and its name is free; one that cannot
    // be moved is never written over).
    explicit UserDefaults(QString file);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // settings.json in the application's XDG config folder.
    static QString standardFile();

    const QString& file() const { return file_; }
    // Where a file that existed but could not be read was kept; empty when
    // the file was read (or missing, or could not be kept).
    const QString& keptAs() const { return keptAs_; }
    // Whether the file existed but could not be read.
    bool wasUnreadable() const { return unreadable_; }
    // The lists and objects of the file read, at the value under `key` or
    // within it, that its parse read past one entry beyond the most a
    // setting keeps (DefaultsWriter::mostEntries).
    ReadPast readPastWithin(std::string_view key) const;
    // Whether it read past entries of that value itself.
    bool wasReadPast(std::string_view key) const;
    // The value under key; nothing when the key is missing.
    const JSON* value(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;
    // Byte data, stored as Base64 text; nothing for anything else.
    std::optional<std::vector<uint8_t>> data(std::string_view key) const;

    // Stores a value; the file follows. A value that JSON cannot hold
    // (a non-finite number, text that is not UTF-8) is refused: nothing
    // changes and false comes back.
    bool set(std::string_view key, JSON value);
    bool setData(std::string_view key, const std::vector<uint8_t>& bytes);
    void remove(std::string_view key);
    // Writes what is due now; true when the file holds every change.
    bool flush() { return writer_->flush(); }
    // Tells of a failed write once, until a write succeeds again.
    DefaultsWriter& writer() { return *writer_; }

    static JSON dataValue(const std::vector<uint8_t>& bytes);
    static std::optional<std::vector<uint8_t>> readData(const JSON& value);

  private:
    // Each key's value, shared with the writes under way: a change replaces a
    // key's value, never alters one a write may be encoding.
    using Values = std::map<std::string, std::shared_ptr<const JSON>, std::less<>>;

    // The values as the file's one object.
    static JSON object(const Values& values);
    void unreadable(const std::optional<QString>& keptAs);

    QString file_;
    QString keptAs_;
    bool unreadable_ = false;
    ReadPastPlaces readPast_;
    Values values_;
    std::unique_ptr<DefaultsWriter> writer_;
};

} // namespace vexa::app
