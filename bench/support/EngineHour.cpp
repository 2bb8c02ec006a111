/*
 * Synthesises the ride chapter by chapter and writes each chapter as a small movie that carries
 * the sound. The bike's gearing gives the RPM curve first, and each chapter's engine is sampled
 * from that one curve. Talk and wind are placed by ride time and mixed in before the movie takes
 * the samples over.
 */
#include "bench/support/EngineHour.h"

#include "support/EngineSound.h"
#include "support/TestMedia.h"

#include <string>

namespace vexa::bench {
namespace {

EngineProfile gearedSingle() {
    auto profile = EngineProfile::fourStrokeSingle();
    profile.gearing = EngineProfile::Gearing{
        {{13, 37}, {16, 32}, {20, 30}, {22, 26}, {24, 24}, {26, 23}}, {31, 68}, {15, 45}, 1.95, std::nullopt};
    return profile;
}

// Talking for 20 s every 5 minutes over a quieter engine, and wind for 30 s
// every 7 minutes over the engine.
void addTalkAndWind(std::vector<float>& sound, double start) {
    const size_t n = sound.size();
    for (double t = 150; t < EngineHour::seconds; t += 300) {
        // Skips talk that doesn't overlap this chapter. For start 600, t = 750 passes and begins
        // at sample 150 * 48000 = 7200000.
        if (t + 20 <= start || t >= start + EngineHour::chapterSeconds) continue;
        const auto speech = test::speechSound(20, EngineHour::rate, 0.15, uint32_t(t));
        const auto from = int64_t((t - start) * EngineHour::rate);
        for (size_t i = 0; i < speech.size(); ++i) {
            const int64_t at = from + int64_t(i);
            if (at >= 0 && size_t(at) < n) sound[size_t(at)] = sound[size_t(at)] * 0.15f + speech[i];
        }
    }
    // Wind comes after talk because the two can overlap, as at 1050 s: mixed in earlier, it would
    // be turned down to 0.15 along with the engine.
    for (double t = 200; t < EngineHour::seconds; t += 420) {
        if (t + 30 <= start || t >= start + EngineHour::chapterSeconds) continue;
        const auto wind = test::windSound(30, EngineHour::rate, 0.15, uint32_t(t));
        const auto from = int64_t((t - start) * EngineHour::rate);
        for (size_t i = 0; i < wind.size(); ++i) {
            const int64_t at = from + int64_t(i);
            if (at >= 0 && size_t(at) < n) sound[size_t(at)] += wind[i];
        }
    }
}

} // namespace

EngineHour EngineHour::write(const std::filesystem::path& folder) {
    EngineHour hour;
    hour.bike = gearedSingle();
    hour.truth = test::SyntheticRide::through(hour.bike.gearing->rpmPerMps(), seconds);
    for (double start = 0; start < seconds; start += chapterSeconds) {
        // The generator counts from the chapter's beginning, so start is added to keep the RPM
        // continuous across files; the seed differs per chapter.
        auto sound =
            test::engineSound([&](double t) { return hour.truth.rpmAt(start + t); }, hour.bike.pulsesPerRev(),
                              chapterSeconds, rate, 0.1, 0.002, uint32_t(start) + 1);
        addTalkAndWind(sound, start);
        test::TestMovie movie;
        movie.width = movie.height = 64;
        movie.frameDuration = {1, 5};
        // At 1/5 s a frame, 3000 frames span the 600 s of sound.
        movie.frameCount = int(chapterSeconds * 5);
        movie.bFrames = false;
        movie.audio = true;
        movie.audioSampleRate = rate;
        movie.sound = std::move(sound);
        // The number comes from the chapters already stored, so the name must be built before the
        // push_back below.
        const auto file = folder / ("GX0" + std::to_string(hour.chapters.size() + 1) + "0001.MP4");
        test::writeTestMovie(file, movie);
        hour.chapters.push_back({file, start, chapterSeconds, true, 0, rate});
    }
    return hour;
}

} // namespace vexa::bench
