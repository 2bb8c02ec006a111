#pragma once

namespace vexa::concurrency {

// Lowers the calling thread's scheduling priority by `steps` nice levels (at most to the
// lowest). Threads it starts afterwards inherit the lower priority. Background work calls
// it so that, when every core is busy, the window's thread and the helpers it waits on
// while painting get the cores first. Returns the thread's nice value after.
int lowerThreadPriority(int steps);

// The calling thread's nice value.
int threadNiceValue();

} // namespace vexa::concurrency
