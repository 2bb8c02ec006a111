#pragma once

#include "Align/SyncMark.h"
#include "Core/ClosedRange.h"

#include <optional>
#include <vector>

namespace vexa::app {

// The stretch of ride A that marks line ride B up on: from A's In, or 3 s
// before the first mark when that is later, to A's Out, at least 1 s; none
// without marks.
std::optional<ClosedRange> markedSection(double aIn, double aOut, const std::vector<SyncMark>& marks);

// Whether a mark lies in the section, to the microsecond the alignment allows.
bool inSection(const SyncMark& mark, ClosedRange section);

} // namespace vexa::app
