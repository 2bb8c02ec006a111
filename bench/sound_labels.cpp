// What the sound labeller calls each second of sound it is likely to hear on
// a ride: synthesised engines (singles and twins, idle to high RPM, ramps),
// sentences spoken by espeak-ng in five voices, the same sentences over an
// engine at three levels, wind, and the real camera movie in tests/data.
// Prints a confusion table (rows: what the sound is; columns: the top label)
// and how often each row counts as talking, which "Leave out talking" (on by
// default) drops from the engine reading. Target: no second of engine alone
// counts as talking.

#include "Engine/SoundLabeler.h"
#include "platform/media/AudioDecoder.h"
#include "platform/sound/FeatureClassifier.h"
#include "support/EngineSound.h"
#include "support/Fixtures.h"
#include "support/SpokenWords.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace vexa;

namespace {

constexpr double rate = sound::SoundClassifier::sampleRate;
const std::vector<std::string> columns = {"engine", "speech", "wind", "silence", ""};

struct Row {
    std::string name;
    std::map<std::string, int> tops;
    int seconds = 0;
    int talking = 0;
};

Row label(const std::string& name, const std::vector<float>& sound) {
    SoundLabeler labeler(std::make_unique<sound::FeatureClassifier>());
    Row row;
    row.name = name;
    if (!labeler.start()) return row;
    labeler.feed(sound);
    for (const auto& second : labeler.finish()) {
        ++row.seconds;
        ++row.tops[second.top];
        row.talking += second.isTalking();
    }
    return row;
}

std::vector<float> joined(const std::vector<std::vector<float>>& pieces) {
    std::vector<float> all;
    for (const auto& piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// The engines: two cylinders or one, steady from idle to near the limiter, and ramps.
std::vector<float> engines(double level) {
    std::vector<std::vector<float>> pieces;
    for (double rpm : {1400.0, 3000.0, 5000.0, 7000.0, 9000.0, 11000.0})
        for (double pulses : {0.5, 1.0})
            pieces.push_back(test::engineSound([rpm](double) { return rpm; }, pulses, 6, rate, level));
    pieces.push_back(test::engineSound([](double t) { return 3000 + 900 * t; }, 0.5, 8, rate, level));
    pieces.push_back(test::engineSound([](double t) { return 10000 - 800 * t; }, 1.0, 8, rate, level));
    return joined(pieces);
}

std::vector<float> speech() {
    std::vector<std::vector<float>> pieces;
    for (const auto& voice : test::testVoices())
        for (const auto& sentence : test::testSentences())
            if (auto said = test::spoken(sentence, voice, rate)) pieces.push_back(test::atLevel(*said, 0.1));
    return joined(pieces);
}

std::vector<float> over(const std::vector<float>& talk, double engineLevel) {
    auto engine = test::engineSound([](double t) { return 4000 + 150 * std::fmod(t, 20); }, 0.5,
                                    double(talk.size()) / rate + 1, rate, engineLevel);
    engine.resize(talk.size());
    return test::mixed(talk, engine);
}

void print(const Row& row) {
    std::printf("%-34s %7d", row.name.c_str(), row.seconds);
    for (const auto& column : columns) {
        const auto found = row.tops.find(column);
        std::printf(" %7d", found == row.tops.end() ? 0 : found->second);
    }
    std::printf(" %8d (%.1f %%)\n", row.talking, row.seconds ? 100.0 * row.talking / row.seconds : 0.0);
}

} // namespace

int main() {
    std::printf("sound labels, one line per kind of sound: seconds, top label, seconds counted as talking\n");
    std::printf("%-34s %7s %7s %7s %7s %7s %7s %8s\n", "sound", "seconds", "engine", "speech", "wind",
                "silence", "none", "talking");
    const auto talk = speech();
    if (talk.empty()) std::printf("(espeak-ng is not installed: no spoken rows)\n");
    std::vector<Row> rows = {
        label("engine, loud", engines(0.1)),
        label("engine, quiet (a tenth)", engines(0.01)),
        label("speech alone", talk),
        label("speech over an engine at 1/10", over(talk, 0.01)),
        label("speech over an engine at 3/10", over(talk, 0.03)),
        label("speech over an engine as loud", over(talk, 0.1)),
        label("wind", test::windSound(30, rate)),
    };
    const auto camera = test::fixture("camera/karma.mp4");
    if (auto sound = media::AudioDecoder::decodeAll(camera, 0, {int(rate), 1}))
        rows.push_back(label("camera: karma.mp4 (drone motors)", *sound));
    for (const auto& row : rows)
        print(row);
    const int engineTalking = rows[0].talking + rows[1].talking;
    const int engineSeconds = rows[0].seconds + rows[1].seconds;
    std::printf("engine alone counted as talking: %d of %d seconds (target 0)\n", engineTalking,
                engineSeconds);
    return engineTalking == 0 ? 0 : 1;
}
