/*
 * Checks how many cores the process may use, worked out from the affinity mask and the texts of
 * the cgroup v1 and v2 quota files. The texts are passed in as strings, so no real system files
 * are needed except in the last test, which asks about the running process.
 */
#include "platform/concurrency/UsableCores.h"

#include <gtest/gtest.h>
#include <string>

namespace vexa::concurrency {
namespace {

// One row holds the inputs and the expected count; an empty string or list stands for a file that
// gives no limit.
struct Case {
    const char* what;
    int affinity;
    std::vector<std::string_view> cpuMax;
    std::string_view cfsQuota;
    std::string_view cfsPeriod;
    int expected;
};

TEST(UsableCores, TightestOfMaskAndQuotasRoundedUp) {
    // A quota is divided by its period and rounded up: 150000 / 100000 is 1.5, so 2 cores. The
    // smallest limit wins, and the result never drops below 1, even for a mask of 0.
    const Case cases[] = {
        {"mask alone", 2, {}, "", "", 2},
        {"no quota in v2", 8, {"max 100000\n"}, "", "", 8},
        {"v2 quota of one and a half cores", 8, {"150000 100000\n"}, "", "", 2},
        {"v2 quota above the mask", 2, {"800000 100000"}, "", "", 2},
        {"tightest level of the v2 tree", 8, {"max 100000", "300000 100000", "500000 100000"}, "", "", 3},
        {"v1 quota", 8, {}, "200000\n", "100000\n", 2},
        {"v1 without quota", 8, {}, "-1\n", "100000\n", 8},
        {"quota below one core", 8, {"5000 100000"}, "", "", 1},
        {"v1 and v2 both", 8, {"400000 100000"}, "300000", "100000", 3},
        {"mask unreadable", 0, {}, "", "", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usableCores(c.affinity, c.cpuMax, c.cfsQuota, c.cfsPeriod), c.expected) << c.what;
}

TEST(UsableCores, OddFilesSetNoLimit) {
    const std::string huge(5000, '9');
    const std::string_view odd[] = {
        "",
        "\n",
        "max",
        "abc def",
        "0 100000",
        "100000 0",
        "-5 100000",
        "100000 -1",
        "1e5 1e5",
        "100000 100000 9",
        "99999999999999999999 1",
        "100000x 1",
        " \t\n  ",
        std::string_view("\0\0\0", 3),
        "100000\t\t100000x",
        huge,
    };
    // Each text is tried as a v2 line, as a v1 quota and as a v1 period. The v1 halves are paired
    // with a valid 100000, so only the odd half can void the limit.
    for (const auto text : odd) {
        EXPECT_EQ(usableCores(4, {text}, text, text), 4) << text;
        EXPECT_EQ(usableCores(4, {}, text, "100000"), 4) << text;
        EXPECT_EQ(usableCores(4, {}, "100000", text), 4) << text;
    }
    EXPECT_EQ(usableCores(4, {"100000"}, "", ""), 4) << "cpu.max without a period";
    // The largest signed 64-bit quota must still compare as larger than the mask, not wrap to a
    // small or negative count.
    EXPECT_EQ(usableCores(64, {"9223372036854775807 1"}, "9223372036854775807", "1"), 64);
}

TEST(UsableCores, ThisProcessHasAtLeastOneCore) {
    EXPECT_GE(usableCores(), 1);
}

} // namespace
} // namespace vexa::concurrency
