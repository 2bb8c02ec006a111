/*
 * Pulls mono samples from a source block by block and feeds each block to an onset stream and a
 * loudness stream. The file overloads lead to the one that takes a Source: the first picks the
 * audio track, the second wraps a decoder as the source, and the third loops until the source
 * gives nothing. Finishing uses up both streams and hands their results, with the duration, to
 * BeatDetector::analyze.
 */
#include "Audio/SongAnalyzer.h"

#include "Core/VexaError.h"
#include "platform/media/Asset.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaError.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vexa {
namespace {

// At 22,050 samples a second a full block is about 1.5 s of sound, so progress moves and a stop is
// noticed about that often in the sound.
constexpr size_t blockLength = 32768;
constexpr auto maxSamples = static_cast<size_t>(SongAnalyzer::maxSeconds * BeatDetector::sampleRate);
// Reading and the onset frames are most of the work; the beat search is the last tenth.
constexpr double readingShare = 0.9;

std::string tooLongMessage() {
    return "is longer than " + std::to_string(static_cast<int>(SongAnalyzer::maxSeconds / 3600)) + " hours";
}

} // namespace

MusicAnalysis SongAnalyzer::analyze(const std::filesystem::path& file, int32_t trackID, std::stop_token stop,
                                    const Progress& progress) {
    media::AudioDecoder decoder(file, trackID, {static_cast<int>(BeatDetector::sampleRate), 1});
    const auto read = [&](std::span<float> block) {
        try {
            return decoder.read(block);
        } catch (const media::MediaError& error) {
            throw VexaError::invalidFile(file, std::string("audio decode failed: ") + error.what());
        }
    };
    return analyze(read, file, decoder.track().timeRange.duration.seconds(), stop, progress);
}

MusicAnalysis SongAnalyzer::analyze(const std::filesystem::path& file, std::stop_token stop,
                                    const Progress& progress) {
    const auto track = media::Asset::open(file)->firstTrack(media::MediaType::audio);
    if (!track) throw VexaError::invalidFile(file, "has no audio");
    return analyze(file, track->trackID, stop, progress);
}

MusicAnalysis SongAnalyzer::analyze(const Source& source, const std::filesystem::path& song,
                                    double expectedSeconds, std::stop_token stop, const Progress& progress) {
    // A header may claim any length: it only paces the progress.
    const double expected = std::max(1.0, expectedSeconds * BeatDetector::sampleRate);
    const Progress reading = progress.part(0, readingShare);
    SongAnalyzer analyzer;
    std::vector<float> block(blockLength);
    for (;;) {
        // The cap keeps first(got) inside the buffer even if a source returns more than the
        // block's size.
        const size_t got = std::min(source(block), block.size());
        if (got == 0) break;
        // Checked before the block is added, so the streams never take in sound past the limit;
        // exactly maxSamples still passes.
        if (analyzer.sampleCount_ + got > maxSamples) throw VexaError::invalidFile(song, tooLongMessage());
        analyzer.add(std::span<const float>(block).first(got));
        reading(static_cast<double>(analyzer.sampleCount_) / expected);
        throwIfStopped(stop);
    }
    MusicAnalysis analysis = std::move(analyzer).finish();
    // The beat search in finish() is given no progress to report to, so the last tenth is filled
    // in one step here.
    progress(1);
    return analysis;
}

void SongAnalyzer::add(std::span<const float> samples) {
    sampleCount_ += samples.size();
    onsets_.add(samples);
    loudness_.add(samples);
}

double SongAnalyzer::seconds() const {
    return static_cast<double>(sampleCount_) / BeatDetector::sampleRate;
}

size_t SongAnalyzer::bytesHeld() const {
    return onsets_.bytesHeld() + loudness_.bytesHeld();
}

MusicAnalysis SongAnalyzer::finish() && {
    const double duration = seconds();
    return BeatDetector::analyze(std::move(onsets_).finish(), std::move(loudness_).finish(), duration);
}

} // namespace vexa
