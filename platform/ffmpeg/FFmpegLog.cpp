/*
 * Collects FFmpeg's warnings and errors per thread so that a later failure can report them. The
 * callback joins pieces into whole lines, keep filters and bounds the finished ones, and
 * takeLoggedProblems hands them over and empties the store. The state is thread-local, so it needs
 * no lock, but problems must be taken on the thread that logged them.
 */
#include "platform/ffmpeg/FFmpegLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace vexa::ffmpeg {
namespace {

constexpr size_t keptProblems = 4;

struct ThreadLog {
    std::string pending; // a line FFmpeg sends in pieces, until its line end
    int pendingLevel = AV_LOG_QUIET;
    int printPrefix = 1;
    std::deque<std::string> problems;
    int quietWarnings = 0; // QuietWarnings alive on this thread
};

ThreadLog& threadLog() {
    thread_local ThreadLog log;
    return log;
}

void keep(ThreadLog& log, std::string line, int level) {
    // FFmpeg's levels grow as severity falls, so a greater number than AV_LOG_WARNING is less
    // serious.
    if (level > AV_LOG_WARNING || (level == AV_LOG_WARNING && log.quietWarnings > 0)) return;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.empty()) return;
    log.problems.push_back(std::move(line));
    if (log.problems.size() > keptProblems) log.problems.pop_front();
}

void callback(void* object, int level, const char* format, va_list arguments) {
    static const bool printing = std::getenv("VEXA_FFMPEG_LOG") != nullptr;
    if (printing) {
        // Formatting uses up a va_list, so the default callback gets a copy and the original stays
        // usable below.
        va_list copy;
        va_copy(copy, arguments);
        av_log_default_callback(object, level, format, copy);
        va_end(copy);
    }
    if (level > AV_LOG_WARNING) return;
    ThreadLog& log = threadLog();
    char text[1024];
    const int length =
        av_log_format_line2(object, level, format, arguments, text, sizeof text, &log.printPrefix);
    if (length < 0) return;
    log.pending += text;
    // A line counts as its most severe piece. AV_LOG_QUIET lies below the real levels and marks
    // that no piece has come yet, so it must not enter the minimum.
    log.pendingLevel = std::min(log.pendingLevel == AV_LOG_QUIET ? level : log.pendingLevel, level);
    if (log.printPrefix) { // the line ended
        keep(log, std::move(log.pending), log.pendingLevel);
        log.pending.clear();
        log.pendingLevel = AV_LOG_QUIET;
    }
}

} // namespace

void routeLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(callback); });
}

std::vector<std::string> takeLoggedProblems() {
    ThreadLog& log = threadLog();
    std::vector<std::string> problems(log.problems.begin(), log.problems.end());
    log.problems.clear();
    return problems;
}

QuietWarnings::QuietWarnings() {
    // A count rather than a flag, so nested scopes end correctly.
    ++threadLog().quietWarnings;
}

QuietWarnings::~QuietWarnings() {
    --threadLog().quietWarnings;
}

void logLine(void* object, int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    callback(object, level, format, arguments);
    va_end(arguments);
}

} // namespace vexa::ffmpeg
