#pragma once

namespace vexa {

// A closed range of seconds, both ends included.
struct ClosedRange {
    double lower = 0;
    double upper = 0;

    bool operator==(const ClosedRange&) const = default;
};

} // namespace vexa
