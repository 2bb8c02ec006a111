#include "support/FuzzContract.h"

extern "C" {
#include <libavutil/log.h>
}

#include <fstream>
#include <string>
#include <unistd.h>

namespace vexa::fuzz {

void silenceFFmpeg() {
    av_log_set_level(AV_LOG_QUIET);
}

std::filesystem::path inputFile(std::span<const std::uint8_t> bytes, const char* extension) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("vexa-fuzz-" + std::to_string(getpid()) + "-input" + extension);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

} // namespace vexa::fuzz
