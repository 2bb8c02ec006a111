/*
 * Picks bar starts out of a song's beats, decides whether the beat is usable, and carries the
 * analysis to and from JSON. toJSON and fromJSON must agree on the key names, since reading
 * requires each of them.
 */
#include "Audio/MusicAnalysis.h"

#include "Core/CountCap.h"

#include <algorithm>

namespace vexa {

std::vector<double> MusicAnalysis::bars() const {
    std::vector<double> result;
    if (beats.empty()) return result;
    // The phase is clamped into the list, so a short list still gives one bar: phase 3 with 2
    // beats starts at index 1. With 10 beats and phase 2 the bars are beats 2 and 6.
    const size_t first = std::min(static_cast<size_t>(std::max(barPhase, 0)), beats.size() - 1);
    for (size_t i = first; i < beats.size(); i += 4)
        result.push_back(beats[i]);
    return result;
}

bool MusicAnalysis::hasBeat() const {
    return bpm > 0 && beats.size() >= 8;
}

JSON MusicAnalysis::toJSON() const {
    return {{"duration", duration}, {"bpm", bpm},           {"beats", beats},
            {"barPhase", barPhase}, {"envelope", envelope}, {"envelopeRate", envelopeRate}};
}

MusicAnalysis MusicAnalysis::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    const auto readFloat = [](const JSON& v, const std::string& p) {
        return static_cast<float>(readNumber(v, p));
    };
    const auto readPhase = [](const JSON& v, const std::string& p) {
        const int64_t phase = readInteger(v, p);
        // Checked while still 64 bits wide, so a huge number can't wrap into 0 to 3 when narrowed.
        if (phase < 0 || phase > 3) failDecoding(p, "bar phase must be 0 to 3");
        return static_cast<int>(phase);
    };
    MusicAnalysis analysis;
    analysis.duration = object.required("duration", readNumber);
    analysis.bpm = object.required("bpm", readNumber);
    analysis.beats = object.required("beats", wholeListReader(mostBeats, readNumber));
    analysis.barPhase = object.required("barPhase", readPhase);
    analysis.envelope = object.required("envelope", wholeListReader(mostEnvelope, readFloat));
    analysis.envelopeRate = object.required("envelopeRate", readNumber);
    return analysis;
}

} // namespace vexa
