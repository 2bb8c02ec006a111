#include "Publish/PublishLibrary.h"

#include "Core/CountCap.h"
#include "Core/KnownKeys.h"
#include "platform/format/AtomicFile.h"

#include <stdexcept>
#include <system_error>

namespace vexa {
namespace {

// Every list the library stores, under its key, in one place: its JSON is
// written from it and the bound on its bytes goes over it, so a list added
// here is counted by both.
template <typename Visit> void eachLibraryList(Visit&& visit) {
    visit("hashtagSets", &PublishLibrary::hashtagSets);
    visit("links", &PublishLibrary::links);
}

// The records of a parsed library the parse read past some members of: the
// library's own object, or an entry of a list it knows. Its known lists tell
// their own cuts, and what this editor does not know is written back whole
// from the file's text, so no other list or object read past is cut.
std::size_t recordsReadPast(const ReadPastPlaces& readPast) {
    std::size_t records = 0;
    for (const ReadPastPlaces::Place& place : readPast.places()) {
        if (place.list) continue;
        bool record = place.tokens.empty();
        eachLibraryList([&](const char* key, auto) {
            record = record || (place.tokens.size() == 2 && *place.tokens.front() == key);
        });
        records += record;
    }
    return records;
}

// The names copies of the library took beside it before they were named as
// every file kept aside is: "NAME (label).json", then "NAME (label) 2.json",
// " 3"… A copy kept under them that holds the same bytes is still the copy.
format::CopyNames earlierCopyNames(const std::filesystem::path& file, std::string_view label) {
    return [file, stem = file.stem().string() + " (" + std::string(label) + ")"](int n) {
        return file.parent_path() /
               (stem + (n > 1 ? " " + std::to_string(n) : "") + file.extension().string());
    };
}

format::KeptCopy keepLibraryCopy(const std::filesystem::path& file, std::string_view label) {
    return format::keepCopy(file, label, {}, earlierCopyNames(file, label));
}

} // namespace

std::size_t PublishLibrary::HashtagSet::bytesBound() const {
    std::size_t bytes = prettyTextBound(name) + prettyTextBound({}); // and the set's own braces
    for (const std::string& hashtag : hashtags)
        bytes += prettyTextBound(hashtag);
    return bytes;
}

JSON PublishLibrary::HashtagSet::toJSON() const {
    return JSON{{"name", name}, {"hashtags", hashtags}};
}

PublishLibrary::HashtagSet PublishLibrary::HashtagSet::fromJSON(const JSON& value, const std::string& path,
                                                                bool* cut) {
    const JSONObjectReader reader(value, path);
    const auto line = cappedReader(longestLine, cut);
    return HashtagSet{reader.required("name", line), reader.required("hashtags", listReader(mostFew, line))};
}

std::string PublishLibrary::encoded() const {
    return encodePretty(toJSON());
}

std::size_t PublishLibrary::encodedSize() const {
    return encodedPrettySize(toJSON());
}

bool PublishLibrary::fits(std::size_t bytes) const {
    std::size_t bound = prettyTextBound({}); // the lists' names and brackets
    eachLibraryList([&](const char*, auto member) {
        bound += prettyTextBound({});
        for (const auto& entry : this->*member)
            bound += entry.bytesBound();
    });
    return bound <= bytes || encodedSize() <= bytes;
}

JSON PublishLibrary::toJSON() const {
    JSON json = JSON::object();
    eachLibraryList([&](const char* key, auto member) { json[key] = writeList(this->*member, writeRecord); });
    return json;
}

PublishLibrary PublishLibrary::decode(std::string_view bytes, bool* cut) {
    return fromJSON(parseJSON(bytes, mostLibraryEntries), cut);
}

PublishLibrary PublishLibrary::fromJSON(const JSON& json, bool* cut) {
    const ListCutFlag lists(cut);
    const JSONObjectReader reader(json, "");
    PublishLibrary library;
    const auto hashtagSet = [cut](const JSON& value, const std::string& path) {
        return HashtagSet::fromJSON(value, path, cut);
    };
    const auto link = [cut](const JSON& value, const std::string& path) {
        return PublishLink::fromJSON(value, path, cut);
    };
    reader.replace("hashtagSets", library.hashtagSets, listReader(mostPostEntries, hashtagSet));
    reader.replace("links", library.links, listReader(mostPostEntries, link));
    return library;
}

PublishLibrary PublishLibraryFile::load() {
    readError_.reset();
    read_ = true;
    cut_ = false;
    readPast_ = {};
    unknownBytes_ = 0;
    std::error_code error;
    if (!std::filesystem::exists(file_, error) && !error) return PublishLibrary();
    try {
        const ParsedJSON parsed = parseJSONFile(file_, maxBytes, mostLibraryEntries);
        const JSON& json = parsed.value;
        const KnownKeys keys;
        PublishLibrary library = PublishLibrary::fromJSON(json, &cut_);
        unknownBytes_ = vexa::unknownBytes(json, keys, library.toJSON());
        // A record's members the parse read past are in no library written back either.
        readPast_.objects = recordsReadPast(parsed.readPast);
        cut_ = cut_ || readPast_.objects > 0;
        return library;
    } catch (const JSONDecodeError& failure) {
        readError_ = file_.string() + ": " + failure.what();
    } catch (const std::exception& failure) {
        readError_ = failure.what(); // names the file already
    }
    // What was cut before the file was refused is in no library shown: the
    // file goes aside whole, and no copy of it is kept as shortened.
    cut_ = false;
    readPast_ = {};
    return PublishLibrary();
}

format::KeptCopy PublishLibraryFile::keepWhole() {
    try {
        const format::KeptCopy kept = keepLibraryCopy(file_, "whole");
        backup_ = kept.path;
        return kept;
    } catch (const format::CopyError&) {
        read_ = false; // the next save keeps it first
        throw;
    }
}

std::filesystem::path PublishLibraryFile::setAside() {
    const std::filesystem::path copy = format::moveAside(file_, "unreadable");
    backup_ = copy;
    readError_.reset();
    return copy;
}

void PublishLibraryFile::save(const PublishLibrary& library) {
    // Only a file read here lends its unknown keys; any other is kept aside first.
    const bool keepFirst = readError_ || !read_;
    std::optional<std::string> present;
    if (!keepFirst) {
        try {
            present = format::readWholeFile(file_, maxBytes);
        } catch (const std::exception&) {
            // Gone, or grown past a library, since it was read: written anew.
        }
    }
    // Read as it was shown: a text cut to its field is the library unchanged.
    bool cut = false;
    const auto read = [&cut](const JSON& json) { return PublishLibrary::fromJSON(json, &cut); };
    const std::optional<JSON> json = rewrite(present, library, library.toJSON(), read);
    if (!json) return;
    const std::string bytes = encodeWithin(*json, maxBytes);
    if (bytes.size() > maxBytes)
        throw std::length_error("they would be larger than the 16 MB the library holds; remove or shorten "
                                "some of them");
    if (keepFirst && std::filesystem::exists(file_)) {
        try {
            backup_ = keepLibraryCopy(file_, readError_ ? "unreadable" : "earlier").path;
        } catch (const format::CopyError& failure) {
            throw std::runtime_error(
                "cannot save " + file_.string() +
                " before a copy of the library already there is kept: " + failure.reason);
        }
    }
    format::writeFileAtomically(file_, bytes);
    readError_.reset();
    read_ = true;
}

} // namespace vexa
