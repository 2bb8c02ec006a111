// Beat detection on synthesised songs of known tempo and beats (70 to 180 BPM,
// straight and swung), against Debian's aubiotrack on the same files: tempo
// within 4 %, beat F-measure within ±70 ms, time. Then the speed target: a
// 4-minute 44.1 kHz stereo song decoded and analysed on one core. Last, a song
// as long as the analysis accepts (six hours of drums, made as it is read):
// its time, and the heap's peak against the size of its sound.
//
// Usage: bench_music_beats [hours of the long song=6]

#include "Audio/SongAnalyzer.h"
#include "Core/VexaError.h"
#include "bench/support/HeapCount.h"
#include "platform/media/AudioDecoder.h"
#include "support/Fixtures.h"
#include "support/TestSongs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vexa;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double beatWindow = 0.07;     // seconds either side
constexpr double tempoTolerance = 0.04; // share of the true tempo
constexpr double targetSeconds = 0.5;

double seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// F-measure of detected beats against the truth, each true beat matched at most once.
double fMeasure(const std::vector<double>& truth, const std::vector<double>& found) {
    if (truth.empty() || found.empty()) return 0;
    std::vector<bool> used(found.size(), false);
    int matched = 0;
    for (double t : truth) {
        for (size_t i = 0; i < found.size(); ++i)
            if (!used[i] && std::abs(found[i] - t) <= beatWindow) {
                used[i] = true;
                ++matched;
                break;
            }
    }
    const double precision = static_cast<double>(matched) / static_cast<double>(found.size());
    const double recall = static_cast<double>(matched) / static_cast<double>(truth.size());
    return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
}

// Tempo from the median beat interval, as aubio's own tempo command reports it.
double medianTempo(const std::vector<double>& beats) {
    std::vector<double> intervals;
    for (size_t i = 1; i < beats.size(); ++i)
        intervals.push_back(beats[i] - beats[i - 1]);
    if (intervals.empty()) return 0;
    std::nth_element(intervals.begin(), intervals.begin() + static_cast<ptrdiff_t>(intervals.size() / 2),
                     intervals.end());
    return 60 / intervals[intervals.size() / 2];
}

struct PeerRun {
    std::vector<double> beats;
    double seconds = 0;
    bool ran = false;
};

PeerRun aubioTrack(const std::filesystem::path& file) {
    PeerRun run;
    const std::string command = "aubiotrack -i '" + file.string() + "' 2>/dev/null";
    run.seconds = seconds([&] {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return;
        double t = 0;
        while (std::fscanf(pipe, "%lf", &t) == 1)
            run.beats.push_back(t);
        run.ran = pclose(pipe) == 0;
    });
    return run;
}

bool tempoHit(double found, double truth) {
    return std::abs(found - truth) <= tempoTolerance * truth;
}

// Decoding alone, as the analysis reads the file: mono at the beat detector's rate, block by block.
void decode(const std::filesystem::path& file) {
    media::AudioDecoder decoder(file, 0, {static_cast<int>(BeatDetector::sampleRate), 1});
    std::vector<float> block(32768);
    while (decoder.read(block) > 0) {
    }
}

// Six hours (or `hours`) of a 4-minute drum song over and over, analysed as
// it is made; prints time and heap peak. True when the peak is under a
// twentieth of the sound's floats.
bool longSong(double hours) {
    test::DrumSong recipe;
    recipe.seconds = 240;
    recipe.sampleRate = static_cast<int>(BeatDetector::sampleRate);
    const test::Sound stereo = test::drumSong(recipe);
    std::vector<float> loop(stereo.samples.size() / 2);
    for (size_t i = 0; i < loop.size(); ++i)
        loop[i] = stereo.samples[2 * i];
    const auto total = static_cast<size_t>(hours * 3600 * BeatDetector::sampleRate);
    size_t position = 0;
    const auto read = [&](std::span<float> block) {
        const size_t count = std::min(block.size(), total - position);
        for (size_t i = 0; i < count; ++i, ++position)
            block[i] = loop[position % loop.size()];
        return count;
    };
    const std::size_t baseline = bench::restartHeapPeak();
    MusicAnalysis analysis;
    double time = 0;
    try {
        time = seconds([&] { analysis = SongAnalyzer::analyze(read, "long", hours * 3600); });
    } catch (const VexaError& error) {
        std::printf("%.1f-hour song: %s\n", hours, error.what());
        return false;
    }
    const double peak = static_cast<double>(bench::heapPeakBytes() - baseline);
    const double sound = static_cast<double>(total * sizeof(float));
    std::printf("%.1f-hour song: %.1f s (%.2f s an hour), %.0f BPM, %zu beats\n", hours, time, time / hours,
                analysis.bpm, analysis.beats.size());
    const bool small = peak < sound / 20;
    std::printf("  heap peak %.1f MB (%.1f MB an hour) for %.0f MB of sound (target < a twentieth): %s\n",
                peak / 1e6, peak / 1e6 / hours, sound / 1e6, small ? "met" : "MISSED");
    return small;
}

} // namespace

int main(int argc, char** argv) {
    const double hours = argc > 1 ? std::atof(argv[1]) : SongAnalyzer::maxSeconds / 3600;
    test::TemporaryFolder folder;
    std::printf("cores: %u (our analysis runs on one)\n", std::thread::hardware_concurrency());
    std::printf("%-14s | %-29s | %s\n", "song (3 min)", "ours: BPM  hit  F     time",
                "aubiotrack: BPM  hit  F     time");
    int ourHits = 0, peerHits = 0, songs = 0;
    double ourF = 0, peerF = 0, ourTime = 0, peerTime = 0;
    bool peerMissing = false;
    for (const bool swung : {false, true}) {
        for (int bpm = 70; bpm <= 180; bpm += 10) {
            test::DrumSong recipe;
            recipe.bpm = bpm;
            recipe.swung = swung;
            recipe.seed = static_cast<unsigned>(bpm);
            const auto file = folder / ("song" + std::to_string(bpm) + (swung ? "s" : "") + ".wav");
            test::writeSound(file, test::drumSong(recipe));
            const std::vector<double> truth = test::beatTimes(recipe);

            MusicAnalysis ours;
            const double ourSeconds = seconds([&] { ours = SongAnalyzer::analyze(file); });
            const PeerRun peer = aubioTrack(file);
            peerMissing |= !peer.ran;
            const double peerTempo = medianTempo(peer.beats);
            const double f = fMeasure(truth, ours.beats), g = fMeasure(truth, peer.beats);
            std::printf("%3d BPM %-6s | %6.1f %-3s %5.3f %5.3f s | %6.1f %-3s %5.3f %5.3f s\n", bpm,
                        swung ? "swung" : "", ours.bpm, tempoHit(ours.bpm, bpm) ? "yes" : "no", f, ourSeconds,
                        peerTempo, tempoHit(peerTempo, bpm) ? "yes" : "no", g, peer.seconds);
            ++songs;
            ourHits += tempoHit(ours.bpm, bpm);
            peerHits += tempoHit(peerTempo, bpm);
            ourF += f;
            peerF += g;
            ourTime += ourSeconds;
            peerTime += peer.seconds;
        }
    }
    std::printf(
        "all %d songs: ours %d tempo hits, mean F %.3f, %.2f s | aubiotrack %d tempo hits, mean F %.3f, "
        "%.2f s\n",
        songs, ourHits, ourF / songs, ourTime, peerHits, peerF / songs, peerTime);
    if (peerMissing) std::printf("aubiotrack did not run (scripts/install-deps installs aubio-tools)\n");

    // The speed target: decoding and analysis of a 4-minute 44.1 kHz stereo song, best of three.
    test::DrumSong long4;
    long4.seconds = 240;
    const test::Sound sound = test::drumSong(long4);
    bool met = true;
    for (const char* name : {"four.wav", "four.m4a"}) {
        const auto file = folder / name;
        test::writeSound(file, sound);
        double decode = 1e9, total = 1e9, peer = 1e9;
        for (int run = 0; run < 3; ++run) {
            decode = std::min(decode, seconds([&] { ::decode(file); }));
            total = std::min(total, seconds([&] { SongAnalyzer::analyze(file); }));
            peer = std::min(peer, aubioTrack(file).seconds);
        }
        const bool fast = total < targetSeconds && (peerMissing || total < peer);
        met &= fast;
        std::printf(
            "4-min 44.1 kHz stereo %s: decode %.3f s, decode + analysis %.3f s (target < %.1f s, faster "
            "than aubiotrack %.3f s): %s\n",
            name, decode, total, targetSeconds, peer, fast ? "met" : "MISSED");
    }
    if (hours > 0) met &= longSong(hours);
    return met ? 0 : 1;
}
