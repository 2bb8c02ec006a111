/*
 * Limits how many entries of a stored list or object are read and records what was cut. The live
 * ListCutting objects of a thread form a stack linked through outer_: keptCount notes a cut in the
 * innermost, which passes its notes outward when it ends.
 */
#include "Core/CountCap.h"

#include "Core/KnownKeys.h"

#include <algorithm>

namespace vexa {
namespace {

thread_local ListCutting* innermostCutting = nullptr;

} // namespace

void ListCuts::add(ListCut cut) {
    if (named.size() < mostNamed)
        named.push_back(std::move(cut));
    else
        ++(cut.members ? otherObjects : others);
}

void ListCuts::add(const ListCuts& cuts) {
    for (const ListCut& cut : cuts.named)
        add(cut);
    others += cuts.others;
    otherObjects += cuts.otherObjects;
}

// Adds only the surplus, so cuts already noted are not counted twice: with 2 lists noted, `lists`
// of 5 adds 3 to others, and `lists` of 1 adds none.
void ListCuts::addParsed(std::size_t lists, std::size_t objects) {
    const auto namedObjects = std::size_t(
        std::count_if(named.begin(), named.end(), [](const ListCut& cut) { return cut.members; }));
    const std::size_t notedLists = named.size() - namedObjects + others;
    const std::size_t notedObjects = namedObjects + otherObjects;
    if (lists > notedLists) others += lists - notedLists;
    if (objects > notedObjects) otherObjects += objects - notedObjects;
}

ListCutting::ListCutting() : outer_(innermostCutting) {
    innermostCutting = this;
}

// Puts the outer one back, so these objects must end in reverse order of creation, on the thread
// that made them.
ListCutting::~ListCutting() {
    innermostCutting = outer_;
    if (outer_) outer_->cuts_.add(cuts_);
}

ListCutFlag::ListCutFlag(bool* cut) : cut_(cut) {
    if (cut_) lists_.emplace();
}

ListCutFlag::~ListCutFlag() {
    // The flag is only ever set to true, so the caller gives it its starting value.
    if (lists_ && !lists_->cuts().empty()) *cut_ = true;
}

void checkCount(const std::string& path, std::size_t count, std::size_t most) {
    if (count > most)
        failDecoding(path, "more than " + std::to_string(most) + " entries, more than any project holds");
}

std::size_t keptCount(const std::string& path, std::size_t count, std::size_t most, bool members) {
    if (count <= most) return count;
    // The count is past `most` here, so checkCount throws and the next line never meets a null
    // pointer.
    if (!innermostCutting) checkCount(path, count, most);
    innermostCutting->cuts_.add(ListCut{path, most, members});
    return most;
}

JSONMembers readMembers(const JSON& value, const std::string& path, std::size_t most) {
    if (!value.is_object()) failDecoding(path, "expected an object");
    KnownKeys::noteEveryKey(value);
    JSONMembers members;
    for (const auto& member : value.get_ref<const JSON::object_t&>())
        members.push_back(&member);
    const std::size_t kept = keptCount(path, members.size(), most, true);
    if (kept < members.size()) {
        std::sort(members.begin(), members.end(),
                  [](const auto* a, const auto* b) { return keptBefore(a->first, b->first); });
        members.resize(kept);
    }
    return members;
}

} // namespace vexa
