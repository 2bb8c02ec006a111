// The engine reading of a synthesised one-hour ride: an engine pulling through
// six gears with GPS speed, stretches of wind and of talking, written as six
// ten-minute chapters of 48 kHz stereo AAC. Prints FFmpeg's own decode time
// (the floor), the whole reading, a re-track after a tuning change, peak memory
// against the raw size of the sound buffer and scores, and RPM accuracy.

#include "Engine/EngineEvidence.h"
#include "Engine/EngineTracking.h"
#include "bench/support/EngineHour.h"
#include "platform/media/AudioDecoder.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

using namespace vexa;
using Clock = std::chrono::steady_clock;

namespace {

// Length and sample rate come from the generator, so the time axis and the decoder's output rate
// below match the sound it writes.
constexpr double rideSeconds = bench::EngineHour::seconds;
constexpr int rate = bench::EngineHour::rate;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Peak resident memory in MB since the last reset.
double peakMB() {
    std::ifstream status("/proc/self/status");
    // The kernel writes this line as a label, padding and a figure in kB. Dropping the six label
    // characters leaves text that stod reads up to the unit, so 204800 kB gives 200. If the line
    // can't be found, the result is 0.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}
double currentMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}
void resetPeak() {
    // Writing 5 sets the kernel's peak back to the current resident size; the temporary stream
    // flushes as it is destroyed at the end of the statement. Without this, the peak would still
    // include writing the hour and the floor decode.
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

int main() {
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    test::TemporaryFolder folder;
    auto started = Clock::now();
    const auto hour = bench::EngineHour::write(folder.path());
    const auto& profile = hour.bike;
    const auto& truth = hour.truth;
    const auto& chapters = hour.chapters;
    std::printf("made %zu chapters of 48 kHz AAC in %.1f s\n", chapters.size(), secondsSince(started));

    // The floor: FFmpeg's own decoding of every chapter to mono floats at 48 kHz.
    started = Clock::now();
    // Counts mono samples, so dividing by the rate gives seconds of sound.
    size_t decoded = 0;
    for (const auto& chapter : chapters) {
        media::AudioDecoder decoder(chapter.file, 0, {rate, 1});
        std::vector<float> piece(8192);
        while (const size_t got = decoder.read(piece))
            decoded += got;
    }
    const double floorSeconds = secondsSince(started);
    std::printf("FFmpeg AAC decode of the hour (floor): %.2f s (%.0f s of sound)\n", floorSeconds,
                double(decoded) / rate);

    // Taken before the read, so that subtracting it from the peak leaves only the growth during
    // reading.
    const double before = currentMB();
    resetPeak();
    started = Clock::now();
    // The first progress report at 0.5 or later is taken as the end of decoding and labelling; the
    // zero check keeps later reports from moving it.
    double decodedAt = 0;
    const auto evidence =
        EngineEvidence::read(chapters, rideSeconds, truth.gps, profile, true, {}, [&](double p) {
            if (p >= 0.5 && decodedAt == 0) decodedAt = secondsSince(started);
        });
    const double readSeconds = secondsSince(started);
    // Read before tracking starts, so the tracker's own memory stays out of the figure.
    const double peak = peakMB() - before;
    EngineTuning tuning;
    started = Clock::now();
    const auto reading = EngineTracking::track(*evidence, profile, tuning);
    const double trackSeconds = secondsSince(started);
    std::printf("whole reading (decode, resample, label, score, track): %.2f s  [target < 20 s]\n",
                readSeconds + trackSeconds);
    std::printf("  decode, resample and label %.2f s, score %.2f s, first track %.2f s\n", decodedAt,
                readSeconds - decodedAt, trackSeconds);

    tuning.smoothing = 0.7;
    // The truth holds ten values a second, so the pin at 600 s takes its RPM from index 6000.
    tuning.pins.push_back(EngineTuning::Pin::make(600, truth.rpm[6000]));
    started = Clock::now();
    // Works from the same evidence as the first track, so no sound is decoded again.
    const auto retracked = EngineTracking::track(*evidence, profile, tuning);
    std::printf("re-track after a tuning change: %.2f s  [target < 1 s]\n", secondsSince(started));

    // Four bytes for each sample at 8000 a second and for each score; 3600 s of sound alone comes
    // to about 110 MB.
    const double raw =
        (double(rideSeconds * 8000 + 1) * 4 + double(evidence->scores.values.size()) * 4) / 1048576;
    std::printf("peak memory while reading: %.0f MB over the start; raw buffer + scores %.0f MB: %.2fx  "
                "[target <= 2x]\n",
                peak, raw, peak / raw);

    size_t heard = 0, close = 0, gearsRight = 0, gearsKnown = 0, talking = 0, talkingFound = 0;
    // Frames are tenths of a second, so starting at 10 leaves out the first second.
    for (size_t i = 10; i < reading.rpm.size() && i < truth.rpm.size(); ++i) {
        if (reading.source[i] == int64_t(EngineAnalysis::Source::heard)) {
            ++heard;
            // At a true 6000 RPM, a reading up to 180 off still counts as close.
            close += std::abs(double(reading.rpm[i]) - truth.rpm[i]) <= 0.03 * truth.rpm[i];
        }
        // Gears are judged on every compared frame, heard or not.
        ++gearsKnown;
        gearsRight += reading.gearAt(double(i) / 10) == truth.gear[i];
    }
    for (size_t s = 0; s < reading.sounds.size(); ++s) {
        // Talking fills the first 20 s of each 300 s period counted from 150 s: second 455 gives
        // 605, remainder 5, and counts, while 470 gives remainder 20 and doesn't. Adding 300 keeps
        // the dividend positive for the early seconds, as fmod keeps its sign.
        const bool talk = std::fmod(double(s) - 150 + 300, 300) < 20 && s >= 150;
        talking += talk;
        // Talking reported outside those stretches isn't counted.
        talkingFound += talk && reading.sounds[s].isTalking();
    }
    std::printf("heard frames: %.1f %% of the ride; RPM within 3 %% of the truth on %.1f %% of heard frames  "
                "[target >= 90 %%]\n",
                100.0 * double(heard) / double(reading.rpm.size()), 100.0 * double(close) / double(heard));
    std::printf("gear right on %.1f %% of frames; %zu gear lines; talking seconds found %zu of %zu\n",
                100.0 * double(gearsRight) / double(gearsKnown), reading.lines.size(), talkingFound, talking);
    // Adds one for each pair of unequal RPM values, so the re-tracked reading must have at least
    // as many frames as the first.
    std::printf(
        "re-tracked reading differs in %zu of %zu RPM frames\n",
        size_t(std::inner_product(reading.rpm.begin(), reading.rpm.end(), retracked.rpm.begin(), size_t(0),
                                  std::plus<>(), [](int64_t a, int64_t b) { return size_t(a != b); })),
        reading.rpm.size());
    // The targets are only printed; missing one doesn't change the exit status.
    return 0;
}
