#pragma once

namespace vexa::concurrency {

// Hands the memory a large piece of work has freed back to the system. The
// allocator keeps freed blocks in the arena of the thread that freed them,
// where the next large piece of work, run on another thread, cannot reuse
// them: a project opened and then saved would hold both at once.
void returnFreedMemory();

} // namespace vexa::concurrency
