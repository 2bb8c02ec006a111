#pragma once

namespace vexa::test {

// Lets every task on the thread pool end and hands the main thread what they
// posted, again until no task is left: afterwards a test counts what arrived
// instead of waiting and hoping.
void drainBackgroundWork();

} // namespace vexa::test
