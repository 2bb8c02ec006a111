#pragma once

#include "Core/JSONCoding.h"
#include "platform/format/AtomicFile.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexa {

// While one lives, notes which members of each object the JSONObjectReaders of
// this thread look up. A member no reader asked for is a key this editor does
// not know (a newer version's, the rider's), to be written back as it was.
// An inner one hides the one around it.
class KnownKeys {
  public:
    KnownKeys();
    ~KnownKeys();
    KnownKeys(const KnownKeys&) = delete;
    KnownKeys& operator=(const KnownKeys&) = delete;

    // Whether a reader read `object` as a record, and asked it for `key`.
    bool wasRead(const JSON& object) const { return asked_.contains(&object); }
    bool knows(const JSON& object, std::string_view key) const;

    // For readers: an object read as a record, one of its keys looked up,
    // and an object whose every member the reader takes (a map).
    static void noteRead(const JSON& object);
    static void noteKey(const JSON& object, std::string_view key);
    static void noteEveryKey(const JSON& object);
    // For readList: entry `index` of `list` was read whole.
    static void noteEntryRead(const JSON& list, std::size_t index);

    // Empties each entry of the lists that are members of `document` as soon
    // as it was read, of all leaveOnlyUnknown would empty: a large document is
    // not held beside all that was read of it. Only for a reader that reads
    // each such entry once. `document` outlives the reading.
    void emptyEntriesOnceRead(JSON& document) { document_ = &document; }

  private:
    // Each key name is kept once, each set of names asked together once, and
    // each object read points at its set: a project reads millions of objects
    // of a few keys each, most of them asked the same few.
    std::set<std::string, std::less<>> names_;
    std::vector<std::vector<const std::string*>> nameSets_;
    std::map<std::vector<const std::string*>, std::uint32_t> nameSetIndex_;
    std::unordered_map<const JSON*, std::uint32_t> asked_;
    std::set<const JSON*> maps_;
    JSON* document_ = nullptr;
    // The list of document_ last read from, found among its members.
    const JSON* listRead_ = nullptr;
    JSON* emptiedList_ = nullptr;
    KnownKeys* outer_;
};

// What named entries of a list in the stored file, by what names them now:
// an edit that renames an entry (a file copied into the project) notes it, so
// the entry keeps its unknown keys under its new name.
using EarlierNames = std::map<std::string, std::string, std::less<>>;

// `written` with every member of `stored` that `keys` (noted reading it) were
// never asked for put back, at the top and inside each object both hold at
// the same place: a member of the same key, or an element of a list matched
// by its "id", "path", "paths" or "name" (or what named it before, through
// `earlier`), else by equal known values. Never by position alone: a list the
// rider reorders or cuts would hand one entry's keys to another. A member the
// editor knows and left out stays out.
JSON keepingUnknown(const JSON& stored, const KnownKeys& keys, JSON written,
                    const EarlierNames& earlier = {});

// The bytes the members of `stored` that `keys` were never asked for add to
// `written` when put back: what a record's file holds beyond the record.
std::size_t unknownBytes(const JSON& stored, const KnownKeys& keys, const JSON& written);

// `written` over `stored` read again with `read` to learn the keys it knows;
// `written` alone when `stored` does not read.
JSON keepingUnknown(const JSON& stored, JSON written, const std::function<void(const JSON&)>& read);

// Empties from `stored` what holds no member that `keys` were never asked
// for, leaving what keepingUnknown puts back and what finds its place: an
// emptied member is erased, an emptied entry of a list is null in its place,
// an entry found by its name keeps its name and one found by all it holds
// keeps it all. Whether anything unknown is left.
bool leaveOnlyUnknown(JSON& stored, const KnownKeys& keys);

// A record's file as JSON, parsed whole as it is read; none when there is no
// file, or none that parses, to keep anything from.
std::optional<JSON> storedJSON(const std::filesystem::path& file, std::uintmax_t largestFile);

// A written record as one JSON.
inline JSON wholeJSON(JSON json) {
    return json;
}
inline JSON wholeJSON(const ListedJSON& listed) {
    return listed.whole();
}

// What a record's file is to hold when the record is written over `stored`,
// the file as parsed whole (none for no file): nothing when it reads as an
// equal record, however laid out (the file is left as it is); else the
// record's JSON, `written()`, with the members `read` does not know kept.
// What the editor does not know is written back however long (the file's
// byte limit bounds it), while `read` cuts each known list to its most as it
// did when the file was opened. Each entry of the stored file's lists is
// emptied of what the editor knows once `read` read it (so `read` reads each
// once), the rest before `written()` is made: a large document is held about
// once, not twice.
//
// `written()` gives the record's JSON, or a ListedJSON whose lists are made as
// it is written when nothing unknown is to be put back into them. Given
// `unknown`, it is set when `stored` holds members the editor does not know:
// put back into what is returned, or left in the file.
template <typename Record, typename Read, typename Write>
auto rewriteStored(std::optional<JSON> stored, const Record& record, Write written, Read read,
                   const EarlierNames& earlier = {}, bool* unknown = nullptr)
    -> std::optional<decltype(written())> {
    using Written = decltype(written());
    if (!stored) return written();
    std::optional<KnownKeys> keys(std::in_place);
    keys->emptyEntriesOnceRead(*stored);
    bool same = false;
    try {
        same = read(std::as_const(*stored)) == record;
    } catch (const std::exception&) {
        return written();
    }
    if (same && !unknown) return std::nullopt;
    const bool holdsUnknown = leaveOnlyUnknown(*stored, *keys);
    if (unknown) *unknown = holdsUnknown;
    if (same) return std::nullopt;
    if (!holdsUnknown) {
        keys.reset();
        stored.reset();
        return written();
    }
    return Written(keepingUnknown(*stored, *keys, wholeJSON(written()), earlier));
}

// A record's file as the editor last read or wrote it whole, when it read as
// `record` and held nothing the editor does not know. While the file stands
// as stamped, a write over it has nothing of it to keep, and need not read it
// again: for a large document, a whole tree beside the document.
template <typename Record> struct ExactFile {
    std::filesystem::path path;
    format::FileStamp stamp;
    std::shared_ptr<const Record> record;
};

// Writes `record` to `file` atomically, read from `readFrom` (empty: from
// `file` itself): not at all when `file` is left as it is; `readFrom`'s bytes
// when it reads as the record, however laid out; else the record's JSON with
// the members `read` does not know kept from there, which `encode(json,
// write)` hands `write` piece by piece, as a large document's text is not to
// be held beside its JSON. A record written somewhere new keeps what the
// editor does not know of the file it was read from, as the new place has
// none of it.
//
// Given `exact`, `readFrom` as the editor last knew it, it is read only when it
// no longer stands so. What `file` then stands as, when it reads as `record`
// and holds nothing the editor does not know; none when it holds more, or is
// not known not to.
template <typename Record, typename Read, typename Write, typename Encode>
std::optional<format::FileStamp>
rewriteFile(const std::filesystem::path& file, const std::filesystem::path& readFrom,
            std::uintmax_t largestFile, const Record& record, Write written, Read read, Encode encode,
            const EarlierNames& earlier = {}, const ExactFile<Record>* exact = nullptr) {
    const std::filesystem::path& source = readFrom.empty() ? file : readFrom;
    const std::optional<format::FileStamp> before = format::fileStamp(source);
    const bool known = exact && exact->record && exact->path == source && before == exact->stamp;
    bool unknown = false;
    std::optional<decltype(written())> json;
    if (!known)
        json = rewriteStored(storedJSON(source, largestFile), record, std::move(written), read, earlier,
                             &unknown);
    else if (!(*exact->record == record))
        json = written();
    if (json) {
        const format::FileStamp stamp =
            format::writeFileAtomically(file, [&](const format::ByteSink& write) { encode(*json, write); });
        return unknown ? std::nullopt : std::optional(stamp);
    }
    // Left as it is: the record, and nothing more, while it stands as it was read.
    const auto unchanged = [&] {
        return (known || !unknown) && before && format::fileStamp(source) == before;
    };
    std::error_code error;
    if (source == file || std::filesystem::equivalent(source, file, error))
        return unchanged() ? before : std::nullopt;
    const format::FileStamp copied =
        format::writeFileAtomically(file, format::readWholeFile(source, largestFile));
    return unchanged() ? std::optional(copied) : std::nullopt;
}

// The same over the file's text, `present`.
template <typename Record, typename Read>
std::optional<JSON> rewrite(const std::optional<std::string>& present, const Record& record, JSON written,
                            Read read, const EarlierNames& earlier = {}) {
    std::optional<JSON> stored;
    if (present) try {
            stored = parseJSON(*present);
        } catch (const JSONDecodeError&) {
            // None of ours: nothing to keep from it.
        }
    return rewriteStored(
        std::move(stored), record, [&written] { return std::move(written); }, read, earlier);
}

} // namespace vexa
