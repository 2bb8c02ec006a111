#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa::test {

// Sentences read aloud by Debian's espeak-ng (a formant synthesiser), for
// testing what hears talking: mono floats at `rate`. Absent when espeak-ng is
// not installed. Throws std::runtime_error when it fails otherwise.
std::optional<std::vector<float>> spoken(const std::string& sentence, const std::string& voice, double rate);

// A few voices (men's and women's, three accents) and sentences of the kind
// riders say to the camera.
const std::vector<std::string>& testVoices();
const std::vector<std::string>& testSentences();

// `sound` scaled so its loud parts have a root mean square of `level`.
std::vector<float> atLevel(std::vector<float> sound, double level);

} // namespace vexa::test
