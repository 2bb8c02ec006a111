#include "platform/media/AudioPump.h"

#include "platform/media/Asset.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace vexa::media {
namespace {

MediaTime ms(int64_t milliseconds) {
    return {milliseconds, 1000};
}

// Root mean square of the left channel over [from, from + 20 ms).
double rms(const std::vector<float>& stereo, double from) {
    const size_t first = static_cast<size_t>(from * AudioPump::sampleRate);
    const size_t count = AudioPump::sampleRate / 50;
    double sum = 0;
    for (size_t i = first; i < first + count; ++i)
        sum += double(stereo[i * 2]) * stereo[i * 2];
    return std::sqrt(sum / count);
}

struct ToneClip {
    test::TemporaryFolder folder;
    std::filesystem::path file = folder / "tone.mp4";
    int32_t audioTrack = 0;

    ToneClip() {
        test::TestMovie movie;
        movie.frameCount = 75; // 3 s
        movie.audio = true;
        test::writeTestMovie(file, movie);
        audioTrack = Asset::open(file)->firstTrack(MediaType::audio)->trackID;
    }
};

} // namespace

// One track ramps from 1 to 0 over 0.5–1.5 s; a second track plays the same tone at a
// steady 0.5 from 1 s on. The mix is their sum with each gain applied.
TEST(AudioPump, AppliesRampsAndSumsTracksAtTheirCompositionTimes) {
    ToneClip clip;
    auto composition = std::make_shared<Composition>();
    composition->addTrack(MediaType::audio)
        .insertTimeRange({ms(0), ms(2000)}, clip.file, clip.audioTrack, ms(0));
    composition->addTrack(MediaType::audio)
        .insertTimeRange({ms(0), ms(1000)}, clip.file, clip.audioTrack, ms(1000));
    auto mix = std::make_shared<AudioMix>();
    mix->inputParameters.emplace_back(1);
    mix->inputParameters.back().setVolumeRamp(1, 0, {ms(500), ms(1000)});
    mix->inputParameters.emplace_back(2);
    mix->inputParameters.back().setVolume(0.5f, ms(0));

    AudioPump pump(composition, mix);
    EXPECT_EQ(pump.length(), 2 * AudioPump::sampleRate);
    std::vector<float> sound(static_cast<size_t>(pump.length() + 1000) * 2, 9.0f);
    // Odd chunk sizes: the result must not depend on how the sound is pulled.
    size_t done = 0;
    for (size_t chunk = 777; done < static_cast<size_t>(pump.length()); chunk = chunk * 3 % 5000 + 100)
        done += pump.read(std::span(sound).subspan(done * 2, std::min(chunk * 2, sound.size() - done * 2)));
    EXPECT_EQ(done, static_cast<size_t>(pump.length()));
    EXPECT_EQ(pump.read(std::span(sound).subspan(done * 2)), 0u);

    const double full = rms(sound, 0.2);
    ASSERT_GT(full, 0.05);
    EXPECT_NEAR(rms(sound, 0.49), full, full * 0.03);        // before the ramp
    EXPECT_NEAR(rms(sound, 0.74), full * 0.75, full * 0.03); // a quarter down
    EXPECT_NEAR(rms(sound, 0.97), full * 0.52, full * 0.03); // near the middle, track 1 alone
    EXPECT_NEAR(rms(sound, 1.6), full * 0.5, full * 0.03);   // ramp ended at 0, track 2 at 0.5
}

TEST(AudioPump, GapsAndTheStartOffsetAreSilentAndSeekingLandsOnTheSameSamples) {
    ToneClip clip;
    auto composition = std::make_shared<Composition>();
    CompositionTrack& track = composition->addTrack(MediaType::audio);
    track.insertTimeRange({ms(0), ms(500)}, clip.file, clip.audioTrack, ms(250));
    track.insertTimeRange({ms(500), ms(500)}, clip.file, clip.audioTrack, ms(1000));

    AudioPump pump(composition, nullptr);
    std::vector<float> sound(static_cast<size_t>(pump.length()) * 2);
    ASSERT_EQ(pump.read(sound), static_cast<size_t>(pump.length()));
    EXPECT_EQ(rms(sound, 0.1), 0.0);
    EXPECT_GT(rms(sound, 0.5), 0.05);
    EXPECT_EQ(rms(sound, 0.8), 0.0);
    EXPECT_GT(rms(sound, 1.2), 0.05);

    pump.seek(ms(1200));
    std::vector<float> again(4800 * 2);
    ASSERT_EQ(pump.read(again), 4800u);
    for (size_t i = 0; i < again.size(); i += 97)
        EXPECT_NEAR(again[i], sound[57600 * 2 + i], 1e-4) << i;
}

} // namespace vexa::media
