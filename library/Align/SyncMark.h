#pragma once

#include "Core/UUID.h"

#include <nlohmann/json_fwd.hpp>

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

    bool operator==(const SyncMark&) const = default;
};

// Stored as {"a": seconds, "b": seconds}; both keys are required.
void to_json(nlohmann::json& json, const SyncMark& mark);
void from_json(const nlohmann::json& json, SyncMark& mark);

} // namespace vexa
