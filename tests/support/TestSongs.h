#pragma once

#include <filesystem>
#include <span>
#include <vector>

namespace vexa::test {

// Sound synthesised for the music tests and benchmarks.
struct Sound {
    std::vector<float> samples; // interleaved
    int sampleRate = 22050;
    int channels = 1;
};

// Decaying noise bursts on every beat; optionally a bass thump and a chord
// change on every fourth beat from beat `accentBeat` on (a bar line).
struct ClickTrack {
    double seconds = 30;
    double bpm = 120;
    double firstBeat = 0; // seconds
    int sampleRate = 22050;
    int accentBeat = -1; // index of the first bar's beat, −1 for none
    unsigned seed = 1;
};
Sound clickTrack(const ClickTrack& track);

// A drum pattern with bass and chords: kick on beats 1 and 3, snare on 2 and
// 4, hi-hat eighths (the off-beat ones late when swung), a bass note on every
// beat and a new chord every bar, stereo.
struct DrumSong {
    double seconds = 180;
    double bpm = 120;
    bool swung = false;
    double firstBeat = 0.5; // seconds
    int sampleRate = 44100;
    unsigned seed = 1;
};
Sound drumSong(const DrumSong& song);
// The beat times of a song, seconds.
std::vector<double> beatTimes(const DrumSong& song);

// When a click starts in mono `samples` at `rate`: where the sound first
// reaches a quarter of its loudest within 0.1 s of `near`, seconds.
double clickStart(std::span<const float> samples, int rate, double near);

// Writes sound through FFmpeg: 16-bit PCM for ".wav", MP3 for ".mp3", AAC
// for ".m4a" and ".mp4"; in an MP4 the sound starts `delay` samples late on
// the file's timeline. Throws std::runtime_error on failure.
void writeSound(const std::filesystem::path& file, const Sound& sound, int delay = 0);

} // namespace vexa::test
