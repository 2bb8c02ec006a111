/*
 * Finds where sounds strike, by the energy of sample-to-sample change in fixed blocks. add cuts
 * sound of any chunk size into whole blocks, addBlock measures each, and endBlock keeps the
 * strongest rise of each hop and the block it fell in. finish closes the last hop and hands over
 * the Attacks, in which firstHit looks up a sample position.
 */
#include "Audio/OnsetAttacks.h"

#include "platform/dsp/VectorMath.h"

#include <algorithm>
#include <cstring>

namespace vexa::BeatDetector {

std::optional<int64_t> Attacks::firstHit(int64_t first, int64_t last) const {
    const auto hops = static_cast<int64_t>(rise.size());
    first = std::max<int64_t>(first, 0);
    last = std::min(last, hops - 1);
    float loudest = 0;
    for (int64_t hop = first; hop <= last; ++hop)
        loudest = std::max(loudest, rise[static_cast<size_t>(hop)]);
    if (loudest <= 0) return std::nullopt;
    int64_t hop = first;
    // Stops at the loudest hop at the latest, so it needs no bound. Rises 0.1, 0.6 and 1.0 pick
    // the second hop: the first at half the loudest or more.
    while (rise[static_cast<size_t>(hop)] < loudest / 2)
        ++hop;
    return (hop * blocksPerHop + block[static_cast<size_t>(hop)]) * blockLength;
}

void AttackStream::add(std::span<const float> samples) {
    if (filled_ > 0) {
        const size_t taken = std::min(partial_.size() - filled_, samples.size());
        std::copy_n(samples.begin(), taken, partial_.begin() + static_cast<ptrdiff_t>(filled_));
        filled_ += taken;
        samples = samples.subspan(taken);
        // Still short of a block: the samples wait in partial_ for the next call.
        if (filled_ < partial_.size()) return;
        addBlock(partial_);
        filled_ = 0;
    }
    for (; samples.size() >= partial_.size(); samples = samples.subspan(partial_.size()))
        addBlock(samples.first(partial_.size()));
    std::copy(samples.begin(), samples.end(), partial_.begin());
    filled_ = samples.size();
}

// Every block goes through here, whole, so its energy is the same however the sound arrived.
void AttackStream::addBlock(std::span<const float> block) {
    static const std::array<float, Attacks::blockLength> silence{};
    // A shortcut for digital silence. It needs a previous sample of 0, since a drop from sound to
    // zero is itself a change with energy.
    if (previousSample_ == 0 && std::memcmp(block.data(), silence.data(), sizeof silence) == 0) {
        endBlock(0);
        return;
    }
    std::array<float, Attacks::blockLength> change;
    change[0] = block[0] - previousSample_;
    for (size_t i = 1; i < change.size(); ++i)
        change[i] = block[i] - block[i - 1];
    previousSample_ = block.back();
    endBlock(dsp::meanSquare(change) * Attacks::blockLength);
}

void AttackStream::endBlock(float energy) {
    const float rise = energy - previousEnergy_;
    // Falls never count, and a tie keeps the earlier block. Energies 1, 5, 4, 9 after 0 rise by 1,
    // 4, −1 and 5, so the fourth block wins.
    if (rise > hopRise_) {
        hopRise_ = rise;
        hopBlock_ = static_cast<uint8_t>(blockInHop_);
    }
    // Carried across hops, so a rise on a hop's first block is measured against the hop before.
    previousEnergy_ = energy;
    if (++blockInHop_ < Attacks::blocksPerHop) return;
    attacks_.rise.push_back(hopRise_);
    attacks_.block.push_back(hopBlock_);
    blockInHop_ = 0;
    hopRise_ = 0;
    hopBlock_ = 0;
}

Attacks AttackStream::finish() && {
    // The song's last samples and the silence after them end its last hop.
    if (filled_ > 0) {
        std::fill(partial_.begin() + static_cast<ptrdiff_t>(filled_), partial_.end(), 0.0f);
        addBlock(partial_);
    }
    // Zero energy can't rise, so this padding adds no hit. A song ending exactly on a hop gets no
    // extra one.
    while (blockInHop_ > 0)
        endBlock(0);
    return std::move(attacks_);
}

size_t AttackStream::bytesHeld() const {
    return attacks_.rise.capacity() * sizeof(float) + attacks_.block.capacity();
}

} // namespace vexa::BeatDetector
