// Runs a fuzz target once over every kept input, without libFuzzer: the
// sanitizer build replays the corpora with the compiler it already uses.
// Arguments are files or folders of inputs; an input that takes longer than
// the time limit stops the run and is named.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

constexpr unsigned secondsPerInput = 10;
std::string current;

void timedOut(int) {
    static const char message[] = "fuzz replay: input took too long: ";
    [[maybe_unused]] auto written = write(STDERR_FILENO, message, sizeof message - 1);
    written = write(STDERR_FILENO, current.data(), current.size());
    written = write(STDERR_FILENO, "\n", 1);
    _exit(70);
}

std::vector<std::filesystem::path> inputs(int argc, char** argv) {
    std::vector<std::filesystem::path> found;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        if (std::filesystem::is_directory(given)) {
            for (const auto& entry : std::filesystem::directory_iterator(given))
                if (entry.is_regular_file()) found.push_back(entry.path());
        } else {
            found.push_back(given);
        }
    }
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    const auto files = inputs(argc, argv);
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s input-file-or-folder...\n", argv[0]);
        return 2;
    }
    std::signal(SIGALRM, timedOut);
    for (const auto& file : files) {
        std::ifstream stream(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), {}};
        current = file.string();
        alarm(secondsPerInput);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        alarm(0);
    }
    std::printf("%s: %zu inputs replayed\n", std::filesystem::path(argv[0]).filename().c_str(), files.size());
    return 0;
}
