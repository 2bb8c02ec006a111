#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the export tests check in a written movie, read back with FFmpeg.
namespace vexa::test {

struct ProbedVideo {
    std::string codec; // FFmpeg's codec name: "h264", "hevc"
    std::string codecTag;
    int profile = 0;
    int width = 0, height = 0;
    int primaries = 0, transfer = 0, matrix = 0, range = 0; // AVColor* values
    std::vector<int> keyFrames;                             // frame numbers, in presentation order
    int frameCount = 0;
    double durationSeconds = 0;
    // Mean Y, Cb, Cr of the first decoded frame.
    double firstY = 0, firstCb = 0, firstCr = 0;
    // Frame index drawn by support/TestMedia in each decoded frame, in order.
    std::vector<int> drawnIndices;
};

struct ProbedAudio {
    std::string codec;
    int sampleRate = 0;
    int channels = 0;
    double durationSeconds = 0;
    // Root mean square of the decoded samples.
    double rms = 0;
};

struct ProbedMovie {
    std::string format;        // the demuxer's name list, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    bool indexAtFront = false; // 'moov' before 'mdat'
    std::optional<ProbedVideo> video;
    std::optional<ProbedAudio> audio;
};

// Decodes the whole movie; throws std::runtime_error when it cannot be read.
ProbedMovie probeMovie(const std::filesystem::path& file);

} // namespace vexa::test
