/*
 * Passes a fuzz input on as one temporary file per process and extension, overwritten by each
 * call.
 */
#include "support/FuzzContract.h"

#include <fstream>
#include <string>
#include <unistd.h>

namespace vexa::fuzz {

std::filesystem::path inputFile(std::span<const std::uint8_t> bytes, const char* extension) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("vexa-fuzz-" + std::to_string(getpid()) + "-input" + extension);
    // The unnamed stream closes as this statement ends, flushing the bytes before the path is
    // returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

} // namespace vexa::fuzz
