/*
 * Produces speech samples for tests by running espeak-ng into a temporary WAV file and decoding
 * that file to mono at the requested rate. A missing program gives an empty result, which callers
 * can tell apart from the exceptions thrown when starting, running or decoding fails. A separate
 * helper brings sound to a chosen loudness.
 */
#include "support/SpokenWords.h"

#include "platform/media/AudioDecoder.h"
#include "support/Fixtures.h"

#include <cmath>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace vexa::test {
namespace {

// Looks in three fixed folders and not in PATH, so a copy installed elsewhere counts as absent.
bool installed(const char* program) {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (access((std::string(folder) + program).c_str(), X_OK) == 0) return true;
    return false;
}

} // namespace

std::optional<std::vector<float>> spoken(const std::string& sentence, const std::string& voice, double rate) {
    if (!installed("espeak-ng")) return std::nullopt;
    TemporaryFolder folder;
    const std::string file = (folder / "spoken.wav").string();
    // Arguments go to the program as they are: no shell reads the sentence.
    std::vector<std::string> arguments = {"espeak-ng", "-v", voice, "-s", "165", "-w", file, "--", sentence};
    // These pointers lead into the strings of arguments, which must stay unchanged until the
    // spawn; the list must end in a null pointer.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start espeak-ng");
    int status = 0;
    // Waiting for the exit ensures the file is finished before it is decoded.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("espeak-ng failed for " + voice);
    auto samples = media::AudioDecoder::decodeAll(file, 0, {int(rate), 1});
    if (!samples) throw std::runtime_error("cannot read what espeak-ng wrote");
    return samples;
}

const std::vector<std::string>& testVoices() {
    static const std::vector<std::string> voices = {"en-us", "en-gb+f3", "en-gb-scotland", "en-us+f2",
                                                    "de+m3"};
    return voices;
}

const std::vector<std::string>& testSentences() {
    static const std::vector<std::string> sentences = {
        "Right, we're at the top of the pass now, and the road down is still wet from the rain this morning.",
        "Okay, so this is the third gear corner I told you about, watch how late I brake into it.",
        "Hello everyone, welcome back to the channel, today we are riding the coast road with Tom and Sarah.",
    };
    return sentences;
}

// Samples at or below 0.001 are left out of the mean, so pauses do not raise the gain. If half the
// samples are 0.1 and the rest silent, a level of 0.2 gives a gain of 2, not 2.83. Peaks are not
// limited and may pass 1.
std::vector<float> atLevel(std::vector<float> sound, double level) {
    double sum = 0;
    size_t loud = 0;
    for (float x : sound)
        if (std::abs(x) > 1e-3f) {
            sum += double(x) * x;
            ++loud;
        }
    // Silence has no level to scale and would divide by zero.
    if (loud == 0) return sound;
    const auto gain = float(level / std::sqrt(sum / double(loud)));
    for (float& x : sound)
        x *= gain;
    return sound;
}

} // namespace vexa::test
