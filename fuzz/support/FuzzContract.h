#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <span>
#include <typeinfo>

namespace vexa::fuzz {

// Runs `read` and lets only the documented exception types pass; any other
// escape aborts, so libFuzzer keeps the input as a crash.
template <typename... Documented, typename Read> void expectOnly(Read&& read) {
    try {
        read();
    } catch (const std::exception& error) {
        if (!(... || (dynamic_cast<const Documented*>(&error) != nullptr))) {
            std::fprintf(stderr, "undocumented %s escaped: %s\n", typeid(error).name(), error.what());
            std::abort();
        }
    } catch (...) {
        std::fprintf(stderr, "a non-standard exception escaped\n");
        std::abort();
    }
}

// Stops the run when a contract does not hold.
inline void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "contract broken: %s\n", what);
    std::abort();
}

// Readers that take a path get the input through a file of this process,
// named with `extension` (".jpg", ".mp4") since some look at the name.
std::filesystem::path inputFile(std::span<const std::uint8_t> bytes, const char* extension);

} // namespace vexa::fuzz
