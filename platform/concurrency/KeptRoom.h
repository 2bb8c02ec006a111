#pragma once

#include <cstddef>
#include <memory>

namespace vexa::concurrency {

// Room for an array made once and kept long, as an activity's columns. It is
// handed out from blocks of huge pages mapped on their own, so thousands of
// such arrays fault in as a few hundred pages, and the passing work made
// between them (a file's samples, its derivations) reuses the heap instead of
// leaving holes beside them there. Zeroed, aligned to 16 bytes, held by the
// pointer given; a block goes back to the system once no room in it is held.
// Threads may ask at once.
std::shared_ptr<void> keptRoom(std::size_t bytes);

} // namespace vexa::concurrency
