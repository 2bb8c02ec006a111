#pragma once

namespace vexa::concurrency {

// Seconds the calling thread has spent so far ready to run but waiting for a core
// (the kernel's run-queue delay): time lost to other work on the machine, not time
// spent working or blocked. 0 where the system does not tell.
double secondsWaitingForACore();

} // namespace vexa::concurrency
