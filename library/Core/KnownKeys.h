#pragma once

#include "Core/JSONCoding.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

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

  private:
    std::unordered_map<const JSON*, std::set<std::string, std::less<>>> asked_;
    std::set<const JSON*> maps_;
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

// What a record's file is to hold when the record is written over `present`,
// the file's text (none for no file): nothing when that text reads as an
// equal record, however laid out (the file is left as it is); else the
// record's JSON, `written`, with the members `read` does not know kept. The
// present text is parsed whole: what the editor does not know is written
// back however long (the file's byte limit bounds it), while `read` cuts
// each known list to its most as it did when the file was opened.
template <typename Record, typename Read>
std::optional<JSON> rewrite(const std::optional<std::string>& present, const Record& record, JSON written,
                            Read read, const EarlierNames& earlier = {}) {
    if (!present) return written;
    JSON stored;
    try {
        stored = parseJSON(*present);
    } catch (const JSONDecodeError&) {
        return written;
    }
    const KnownKeys keys;
    try {
        if (read(stored) == record) return std::nullopt;
    } catch (const std::exception&) {
        return written;
    }
    return keepingUnknown(stored, keys, std::move(written), earlier);
}

} // namespace vexa
