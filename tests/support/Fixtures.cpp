#include "support/Fixtures.h"

#include <atomic>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vexa::test {

std::filesystem::path sharedFixture(const std::filesystem::path& relative) {
    return std::filesystem::path(VEXA_SHARED_DIR) / "fixtures" / relative;
}

TemporaryFolder::TemporaryFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const auto name = "vexa-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                      std::to_string(random());
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace vexa::test
