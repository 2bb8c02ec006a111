/*
 * Looks up the sync marks and framings kept for the pair of rides now compared. Both lookups build
 * the same text key from the two ids and return copies, and a pair without an entry is not added
 * to the maps.
 */
#include "app/Core/CompareState.h"

#include "app/Core/FreshPart.h"

#include <algorithm>
#include <cctype>

namespace vexa::app {
namespace {

std::string pairPart(const std::optional<UUID>& id) {
    if (!id) return "-";
    std::string text = id->text();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

CompareState CompareState::forNewProject() const {
    return freshKeeping(*this, &CompareState::compareMode, &CompareState::compareLayout,
                        &CompareState::compareAudio, &CompareState::compareSync,
                        &CompareState::compareMarking);
}

std::string CompareState::pairKey() const {
    // The order counts: A with B and B with A are two keys, each with its own entries. With
    // neither ride chosen the key is "-|-".
    return pairPart(compareAID) + "|" + pairPart(compareBID);
}

std::vector<SyncMark> CompareState::marks() const {
    const auto found = syncMarksByPair.find(pairKey());
    return found == syncMarksByPair.end() ? std::vector<SyncMark>{} : found->second;
}

std::vector<FramingSet> CompareState::framings() const {
    const auto found = framingsByPair.find(pairKey());
    std::vector<FramingSet> result =
        found == framingsByPair.end() ? std::vector<FramingSet>{} : found->second;
    // Any stored length reads as exactly two sets, A's then B's.
    result.resize(2);
    return result;
}

} // namespace vexa::app
