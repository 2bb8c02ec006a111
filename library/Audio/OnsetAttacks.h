#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vexa::BeatDetector {

// Where a song's sound rises most within each hop of 512 samples, to a block
// of 32 samples (1.5 ms at 22,050 per second): the onset frames see a hit only
// to within their hop, and a beat moved to its attack lands within a frame of
// a movie at any rate. The rise is that of the energy of the sample-to-sample
// change, which a hit's sharp start makes far more than a held note.
struct Attacks {
    static constexpr int blockLength = 32;
    static constexpr int blocksPerHop = 16;

    std::vector<float> rise;    // per hop, the largest rise of a block's energy over the block before
    std::vector<uint8_t> block; // per hop, the block that rises so

    // The sample where the sound of hops first…last (clamped to those there
    // are) starts: the first attack at least half as strong as the strongest
    // there, as a hit starts the sound and a later step of the waveform (a
    // soft note under a soft hit) is none. None where the sound rises in none.
    std::optional<int64_t> firstHit(int64_t first, int64_t last) const;
};

// Attacks of sound that arrives in blocks of any size; the result is the
// same. The sound before the first sample counts as silence.
class AttackStream {
  public:
    void add(std::span<const float> samples);
    Attacks finish() &&;
    size_t bytesHeld() const;

  private:
    void addBlock(std::span<const float> block);
    void endBlock(float energy);

    Attacks attacks_;
    std::array<float, Attacks::blockLength> partial_{}; // a block cut by the end of what was added
    size_t filled_ = 0;
    float previousSample_ = 0; // the last sample of the block before
    float previousEnergy_ = 0; // and its energy
    int blockInHop_ = 0;
    float hopRise_ = 0; // the strongest rise in the hop so far, and its block
    uint8_t hopBlock_ = 0;
};

} // namespace vexa::BeatDetector
