/*
 * Carries the members of a stored JSON tree that no reader asked for into the JSON written in its
 * place. While a KnownKeys lives, readers on its thread note the keys they look up, filed under
 * each object's address; keepInto then walks the stored and written trees together and adds what
 * was not asked for. As objects are told apart by address, the tree that was read must be the same
 * one that is merged, not a copy. Between the two it may be emptied of known values, which leaves
 * what entries are matched by.
 */
#include "Core/KnownKeys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vexa {
namespace {

// Where the static note functions write; null when no KnownKeys lives on this thread, and they
// then do nothing.
thread_local KnownKeys* innermostKeys = nullptr;

// The members that name an entry of a list, in the order they are tried.
constexpr std::array identityKeys = {"id", "path", "paths", "name"};

// The value of `stored` as the editor reads it: its unknown members left out.
JSON knownPart(const JSON& stored, const KnownKeys& keys) {
    if (stored.is_array()) {
        JSON array = JSON::array();
        for (const JSON& element : stored)
            array.push_back(knownPart(element, keys));
        return array;
    }
    if (!stored.is_object()) return stored;
    // An object never read as a record keeps all its keys, as nothing is known of which were
    // wanted; its values are still walked.
    JSON object = JSON::object();
    for (const auto& [key, value] : stored.items())
        if (!keys.wasRead(stored) || keys.knows(stored, key)) object[key] = knownPart(value, keys);
    return object;
}

// Whether `stored` holds a member no reader asked for, at any depth.
bool holdsUnknown(const JSON& stored, const KnownKeys& keys) {
    if (!stored.is_structured()) return false;
    // An object never read as a record has no unknown members of its own, but records inside it
    // may.
    if (stored.is_object() && keys.wasRead(stored))
        for (const auto& [key, value] : stored.items())
            if (!keys.knows(stored, key)) return true;
    return std::any_of(stored.begin(), stored.end(),
                       [&](const JSON& value) { return holdsUnknown(value, keys); });
}

// Numbers as values: 2.0 reads as 2, so both write alike.
JSON plainNumbers(const JSON& value) {
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound stays under 2^63, about 9.22e18, so the cast cannot overflow. Infinity equals
        // its own trunc and is stopped by the bound; NaN fails the equality.
        if (number == std::trunc(number) && std::abs(number) < 9.2e18) return int64_t(number);
    }
    if (value.is_number_unsigned() && value.get<uint64_t>() <= uint64_t(INT64_MAX))
        return value.get<int64_t>();
    if (!value.is_structured()) return value;
    JSON copy = value;
    for (auto& element : copy)
        element = plainNumbers(element);
    return copy;
}

// What finds an entry of a list: the value of what names it, else all it holds.
std::string entryKey(std::string_view name, const JSON& value) {
    // The name is part of the key, so an "id" of "a" never finds an entry whose "name" is "a".
    return std::string(name) + '\n' + plainNumbers(value).dump();
}

std::optional<std::string> nameKey(const JSON& entry, const char* name) {
    const auto found = entry.find(name);
    if (found == entry.end()) return std::nullopt;
    return entryKey(name, *found);
}

// The first naming member present decides alone: an entry with both "id" and "name" is looked up
// by "id", even when no stored entry has that id.
std::string writtenKey(const JSON& entry) {
    if (entry.is_object())
        for (const char* name : identityKeys)
            if (auto key = nameKey(entry, name)) return *key;
    return entryKey("", entry);
}

// A text as it was named in the stored file.
JSON earlierName(const JSON& name, const EarlierNames& earlier) {
    if (!name.is_string()) return name;
    const auto found = earlier.find(name.get_ref<const std::string&>());
    return found == earlier.end() ? name : JSON(found->second);
}

// What found a renamed entry in the stored file: what names it, each text as it was named there.
std::optional<std::string> earlierKey(const JSON& entry, const EarlierNames& earlier) {
    if (earlier.empty() || !entry.is_object()) return std::nullopt;
    for (const char* name : identityKeys) {
        const auto found = entry.find(name);
        if (found == entry.end()) continue;
        JSON before = earlierName(*found, earlier);
        if (found->is_array()) {
            before = JSON::array();
            for (const JSON& each : *found)
                before.push_back(earlierName(each, earlier));
        }
        // A name that was not renamed gives the key writtenKey already made, so there is nothing
        // more to try. With "b" noted as earlier "a", a path of "b" gives the key for path "a".
        if (before == *found) return std::nullopt;
        return entryKey(name, before);
    }
    return std::nullopt;
}

void keepInto(const JSON& stored, const KnownKeys& keys, JSON& written, const EarlierNames& earlier);

// Only entries holding keys to keep are looked for, through a map: a list
// may hold a million numbers.
void keepInList(const JSON& stored, const KnownKeys& keys, JSON& written, const EarlierNames& earlier) {
    // Indices into `stored` by key, in stored order, so entries with equal keys are handed out
    // first come, first served.
    std::unordered_map<std::string, std::deque<size_t>> entries;
    for (size_t i = 0; i < stored.size(); ++i) {
        const JSON& entry = stored[i];
        if (!holdsUnknown(entry, keys)) continue;
        // Filed under each name it has, as the written entry may carry only some of them.
        if (entry.is_object())
            for (const char* name : identityKeys)
                if (auto key = nameKey(entry, name)) entries[*key].push_back(i);
        // The unknown members are left out of this key because the written entry lacks them. An
        // unnamed entry matches only when all its known values are equal.
        entries[entryKey("", knownPart(entry, keys))].push_back(i);
    }
    if (entries.empty()) return;
    // One stored entry can wait in several queues; this keeps its members from going to two
    // written entries.
    std::vector<bool> taken(stored.size(), false);
    for (JSON& element : written) {
        auto found = entries.find(writtenKey(element));
        if (found == entries.end())
            if (const auto before = earlierKey(element, earlier)) found = entries.find(*before);
        if (found == entries.end()) continue;
        std::deque<size_t>& candidates = found->second;
        // Drops entries already given out through another key. With two stored entries of the same
        // id, the first two written ones get one each and a third gets nothing.
        while (!candidates.empty() && taken[candidates.front()])
            candidates.pop_front();
        if (candidates.empty()) continue;
        taken[candidates.front()] = true;
        keepInto(stored[candidates.front()], keys, element, earlier);
    }
}

void keepInto(const JSON& stored, const KnownKeys& keys, JSON& written, const EarlierNames& earlier) {
    // Where the kinds differ, say an object stored and a number written, the written value stands
    // and nothing below it is kept.
    if (stored.is_array() && written.is_array()) return keepInList(stored, keys, written, earlier);
    if (!stored.is_object() || !written.is_object()) return;
    for (const auto& [key, value] : stored.items()) {
        if (const auto present = written.find(key); present != written.end())
            keepInto(value, keys, *present, earlier);
        else if (keys.wasRead(stored) && !keys.knows(stored, key))
            written[key] = value;
    }
}

bool namesAnEntry(std::string_view key) {
    return std::find(identityKeys.begin(), identityKeys.end(), key) != identityKeys.end();
}

// Returns whether anything unknown is left in `value`; on false the caller drops it whole,
// whatever remains inside. `entry` says that `value` is an element of a list, and so may need its
// names to be found again.
bool leaveOnlyUnknownIn(JSON& value, const KnownKeys& keys, bool entry) {
    if (value.is_array()) {
        bool holds = false;
        // Elements become null rather than being erased: erasing would shift the later ones to
        // other indices and addresses, and the keys noted for them are filed by address.
        for (JSON& element : value)
            if (leaveOnlyUnknownIn(element, keys, true))
                holds = true;
            else
                element = nullptr;
        return holds;
    }
    if (!value.is_object()) return false;
    const bool named = entry && std::any_of(identityKeys.begin(), identityKeys.end(),
                                            [&](const char* name) { return value.contains(name); });
    // An unnamed entry is found by its whole known value, so removing any part would break the
    // match.
    if (entry && !named) return holdsUnknown(value, keys);
    const bool read = keys.wasRead(value);
    bool holds = false;
    for (auto member = value.begin(); member != value.end();) {
        if (read && !keys.knows(value, member.key())) {
            holds = true;
            ++member;
        } else if (named && namesAnEntry(member.key())) {
            // A kept name does not count as unknown: an entry left with only its "id" still
            // returns false and becomes null in its list.
            ++member;
        } else if (leaveOnlyUnknownIn(*member, keys, false)) {
            holds = true;
            ++member;
        } else {
            member = value.erase(member);
        }
    }
    return holds;
}

} // namespace

// Set 0 is the empty set, so index 0 in asked_ means an object was read but not asked for any key
// yet.
KnownKeys::KnownKeys() : nameSets_(1), outer_(innermostKeys) {
    nameSetIndex_.emplace(nameSets_.front(), 0);
    innermostKeys = this;
}

KnownKeys::~KnownKeys() {
    // Hands the thread back to the outer one, so nested instances must end in the reverse order of
    // their making, on the same thread.
    innermostKeys = outer_;
}

bool KnownKeys::knows(const JSON& object, std::string_view key) const {
    if (maps_.contains(&object)) return true;
    const auto found = asked_.find(&object);
    // False here also covers an object never read, so callers check wasRead before taking a key as
    // unknown.
    if (found == asked_.end()) return false;
    const std::vector<const std::string*>& names = nameSets_[found->second];
    return std::any_of(names.begin(), names.end(), [key](const std::string* name) { return *name == key; });
}

void KnownKeys::noteRead(const JSON& object) {
    // Reading an object again leaves the keys already noted for it in place.
    if (innermostKeys) innermostKeys->asked_.try_emplace(&object, 0);
}

void KnownKeys::noteKey(const JSON& object, std::string_view key) {
    KnownKeys* keys = innermostKeys;
    if (!keys) return;
    auto name = keys->names_.find(key);
    if (name == keys->names_.end()) name = keys->names_.emplace(key).first;
    std::uint32_t& index = keys->asked_.try_emplace(&object, 0).first->second;
    const std::vector<const std::string*>& asked = keys->nameSets_[index];
    // Names are kept once in names_, whose nodes do not move, so comparing addresses is enough.
    if (std::find(asked.begin(), asked.end(), &*name) != asked.end()) return;
    // Sets are shared and never changed in place; the object moves on to another one. Asked for
    // "id" and then "name", it goes from the empty set to {id} to {id, name}, and the next object
    // asked the same way reuses both. The copy is also needed because push_back on nameSets_ may
    // invalidate `asked`.
    std::vector<const std::string*> names = asked;
    names.push_back(&*name);
    const auto [set, made] = keys->nameSetIndex_.try_emplace(std::move(names), keys->nameSets_.size());
    if (made) keys->nameSets_.push_back(set->first);
    index = set->second;
}

void KnownKeys::noteEveryKey(const JSON& object) {
    if (innermostKeys) innermostKeys->maps_.insert(&object);
}

void KnownKeys::noteEntryRead(const JSON& list, std::size_t index) {
    KnownKeys* keys = innermostKeys;
    if (!keys || !keys->document_) return;
    JSON& document = *keys->document_;
    // The document's members are searched when the list changes, not for every entry. A list that
    // is not a direct member leaves emptiedList_ null, and its entries stay untouched.
    if (&list != keys->listRead_) {
        keys->listRead_ = &list;
        keys->emptiedList_ = nullptr;
        if (!document.is_object()) return;
        // A list kept whole, as no reader knows it, is left whole.
        for (auto member = document.begin(); member != document.end(); ++member)
            if (&*member == &list && (!keys->wasRead(document) || keys->knows(document, member.key())))
                keys->emptiedList_ = &*member;
    }
    if (!keys->emptiedList_ || index >= keys->emptiedList_->size()) return;
    // As leaveOnlyUnknown empties it, which finds it so again.
    JSON& entry = (*keys->emptiedList_)[index];
    if (!leaveOnlyUnknownIn(entry, *keys, true)) entry = nullptr;
}

JSON keepingUnknown(const JSON& stored, const KnownKeys& keys, JSON written, const EarlierNames& earlier) {
    keepInto(stored, keys, written, earlier);
    return written;
}

std::size_t unknownBytes(const JSON& stored, const KnownKeys& keys, const JSON& written) {
    const std::size_t whole = encodedPrettySize(keepingUnknown(stored, keys, written));
    const std::size_t known = encodedPrettySize(written);
    // The sizes are unsigned, so a plain subtraction would wrap if `whole` were the smaller.
    return whole > known ? whole - known : 0;
}

JSON keepingUnknown(const JSON& stored, JSON written, const std::function<void(const JSON&)>& read) {
    // Must exist before `read` runs, as its constructor is what starts the noting; `read` has to
    // do its reading on this thread.
    const KnownKeys keys;
    try {
        read(stored);
    } catch (const std::exception&) {
        return written;
    }
    return keepingUnknown(stored, keys, std::move(written));
}

bool leaveOnlyUnknown(JSON& stored, const KnownKeys& keys) {
    // The top value is no list entry, so its own "id" or "name" is erased like any other known
    // member.
    return leaveOnlyUnknownIn(stored, keys, false);
}

std::optional<JSON> storedJSON(const std::filesystem::path& file, std::uintmax_t largestFile) {
    try {
        return parseJSONFile(file, largestFile, SIZE_MAX).value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace vexa
