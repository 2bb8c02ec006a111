#pragma once

#include <string>
#include <vector>

namespace vexa::ffmpeg {

// FFmpeg's log lines, and the encoders' it passes on (x264 logs through it),
// go to one callback of ours instead of stderr. It keeps the last warnings
// and errors of each thread, so a failure can say what FFmpeg saw, and prints
// nothing, unless VEXA_FFMPEG_LOG is set in the environment, when every line
// up to FFmpeg's own level goes to stderr as before. Installed once; every
// function here that opens an FFmpeg object calls it.
void routeLog();

// The warnings and errors FFmpeg logged on this thread since the last call,
// oldest first (at most a few), each without its line end; taking them clears them.
std::vector<std::string> takeLoggedProblems();

// While one lives, this thread's warnings are not kept (errors still are):
// around a call whose warnings are expected and say nothing of a failure.
class QuietWarnings {
  public:
    QuietWarnings();
    ~QuietWarnings();
    QuietWarnings(const QuietWarnings&) = delete;
    QuietWarnings& operator=(const QuietWarnings&) = delete;
};

// The callback itself, for tests: as FFmpeg calls it, with a printf format.
void logLine(void* object, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

} // namespace vexa::ffmpeg
