#pragma once

#include "platform/image/Image.h"
#include "platform/media/MediaTime.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {

// A short H.264 movie made for tests. Each frame carries its own index: the
// left half of the picture holds `indexBits` horizontal bands, band k (from the
// top) white when bit k of the frame index is set, black otherwise; the right
// half is mid grey. Pictures are grey (no chroma), so the index survives any
// colour conversion and moderate scaling.
struct TestMovie {
    int width = 320;
    int height = 240;
    media::MediaTime frameDuration{1, 25}; // 1001/30000 for 29.97 fps
    int frameCount = 50;
    int keyframeInterval = 12;
    bool bFrames = true;
    // Fill the grey half with moving detail, so the movie costs as much to
    // decode as camera footage does (for benchmarks).
    bool detailed = false;
    int crf = 18;

    // A sine tone on an AAC track lasting as long as the video.
    bool audio = false;
    int audioSampleRate = 48000;
    int audioChannels = 2;
    double toneHz = 440;
    // Mono sound at audioSampleRate to write instead of the tone, on every
    // channel; silence after its end.
    std::vector<float> sound;

    // Clockwise quarter-turn rotation written as the track's display matrix (0, 90, 180, 270).
    int rotationDegrees = 0;
    // Movie header before the media data, so a copy cut short still opens.
    bool fastStart = false;
    // ISO 8601 creation_time metadata, e.g. "2024-05-01T10:20:30.000000Z".
    std::optional<std::string> creationTime;
};

constexpr int indexBits = 10;

// Encodes the movie as MP4 at `file`; throws std::runtime_error on failure.
void writeTestMovie(const std::filesystem::path& file, const TestMovie& movie);

// The frame index drawn in an upright decoded picture, or -1 when the bands
// are not clean black and white (a wrong or damaged frame).
int frameIndexInImage(const image::Image& picture);

} // namespace vexa::test
