/*
 * Finds test data under a folder fixed at compile time and manages uniquely named temporary
 * folders.
 */
#include "support/Fixtures.h"

#include <atomic>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vexa::test {

std::filesystem::path fixture(const std::filesystem::path& relative) {
    auto file = std::filesystem::path(VEXA_FIXTURE_DIR) / relative;
    if (!std::filesystem::exists(file))
        throw std::runtime_error("missing fixture " + relative.string() + " (looked for " + file.string() +
                                 ")");
    return file;
}

TemporaryFolder::TemporaryFolder() {
    // The counter separates folders within a process, the process ID those of concurrent
    // processes, and the random number leftovers under a reused ID.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const auto name = "vexa-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                      std::to_string(random());
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    // Takes the failure instead of an exception, which would end the process when leaving a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace vexa::test
