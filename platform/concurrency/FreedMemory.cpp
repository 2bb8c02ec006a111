/*
 * Asks glibc to trim its free heap memory; elsewhere does nothing.
 */
#include "platform/concurrency/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vexa::concurrency {

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace vexa::concurrency
