// Stored files as large as their readers take, each one list of millions of
// zeros: how soon each reader refuses or cuts it once the bytes are read
// (target within 2 s) and the heap it takes beyond the bytes themselves
// (target under 200 MB).

#include "Document/ProjectDocument.h"
#include "Engine/EngineAnalysis.h"
#include "Publish/StoredPost.h"
#include "bench/support/HeapCount.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

using namespace vexa;
using Clock = std::chrono::steady_clock;

namespace {

// An object whose `key` is a list of zeros, `bytes` long in all.
std::string zeros(const std::string& key, std::size_t bytes) {
    std::string text = "{\"" + key + "\":[0";
    text.reserve(bytes);
    while (text.size() + 4 < bytes)
        text += ",0";
    return text + "]}";
}

struct Kind {
    const char* name;
    std::string key;
    std::size_t bytes;
    std::function<void(const std::string&)> read;
};

} // namespace

int main() {
    const Kind kinds[] = {
        {"project", "timeline", 248u << 20,
         [](const std::string& bytes) {
             ListCuts cuts;
             ProjectDocument::decode(bytes, &cuts);
         }},
        {"engine reading", "rpm", 256u << 20,
         [](const std::string& bytes) { EngineAnalysis::decoded(bytes); }},
        {"post", "hashtags", maxStoredPostBytes,
         [](const std::string& bytes) {
             bool cut = false;
             readStoredPost(bytes, &cut);
         }},
    };
    int status = 0;
    for (const Kind& kind : kinds) {
        const std::string text = zeros(kind.key, kind.bytes);
        const std::size_t baseline = bench::restartHeapPeak();
        const auto start = Clock::now();
        const char* outcome = "read";
        try {
            kind.read(text);
        } catch (const std::exception&) {
            outcome = "refused";
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double extraMB = double(bench::heapPeakBytes() - baseline) / (1 << 20);
        const bool met = seconds < 2 && extraMB < 200;
        std::printf("%-15s %4zu MB of zeros %s in %.2f s (target < 2 s), heap +%.1f MB (target < 200 MB)%s\n",
                    kind.name, kind.bytes >> 20, outcome, seconds, extraMB, met ? "" : "  MISSED");
        if (!met) status = 1;
    }
    return status;
}
