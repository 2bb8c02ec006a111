#pragma once

#include "Core/JSONCoding.h"
#include "Core/UUID.h"

namespace vexa {

// A pair of times at which rides A and B show the same spot. Every mark made
// or read gets a fresh id, so a mark read back from a file equals no mark in
// memory.
struct SyncMark {
    UUID id;
    double a = 0;
    double b = 0;

    SyncMark() : SyncMark(0, 0) {}
    SyncMark(double a, double b);

    // Stored as {"a": seconds, "b": seconds}; both keys are required.
    JSON toJSON() const;
    static SyncMark fromJSON(const JSON& value, const std::string& path);

    bool operator==(const SyncMark&) const = default;
};

} // namespace vexa
