#include "Core/UUID.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <sys/random.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> systemAsked{0};

} // namespace

// Counts the calls that ask the system for randomness, answering them as the
// system would.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
    ++systemAsked;
    return syscall(SYS_getrandom, buffer, length, flags);
}

namespace vexa {
namespace {

TEST(UUID, ManyIdentitiesAreDistinctVersionFourAndAskTheSystemOncePerThread) {
    std::set<UUID> made;
    const auto make = [&made] {
        for (int i = 0; i < 1000; ++i)
            made.insert(UUID::random());
    };
    std::thread(make).join();
    const int asked = systemAsked;
    make();
    EXPECT_LE(systemAsked - asked, 1);
    EXPECT_EQ(made.size(), 2000u);
    for (const UUID& id : made) {
        EXPECT_EQ(id.bytes[6] >> 4, 4);
        EXPECT_EQ(id.bytes[8] >> 6, 2);
        EXPECT_EQ(UUID::parse(id.text()), id);
    }
}

} // namespace
} // namespace vexa
