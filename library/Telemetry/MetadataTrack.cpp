/*
 * Finds a movie's metadata track and passes its samples to a callback in table order, holding the
 * bytes of one sample at a time and reading them all through one shared handle.
 */
#include "Telemetry/MetadataTrack.h"

#include <algorithm>

namespace vexa {

std::optional<MetadataTrack> MetadataTrack::open(const std::filesystem::path& file) {
    auto tracks = MP4Reader::tracks(file);
    const auto track =
        std::find_if(tracks.begin(), tracks.end(), [](const MP4Track& t) { return t.format == "gpmd"; });
    if (track == tracks.end()) return std::nullopt;
    return MetadataTrack(std::move(*track), std::make_shared<const format::ReadHandle>(file));
}

void MetadataTrack::forEach(
    const std::function<void(std::span<const std::uint8_t>, const MP4Sample&, std::uint64_t)>& visit) const {
    const auto readable = [](const MP4Sample& s) { return s.size > 0 && s.size <= maxSampleSize; };
    std::uint64_t claimed = 0;
    for (const MP4Sample& sample : track_.samples)
        if (readable(sample)) claimed += sample.size;
    // In a well-formed movie samples never overlap, so together they fit in the file.
    std::uint64_t budget = handle_->length();
    // In a 100-byte file with two 60-byte samples, claimed is 120 and this starts at 100. The
    // first visit is told 40, then the second sample exceeds the 40 bytes left in budget and ends
    // the walk.
    std::uint64_t after = std::min(claimed, budget);
    for (const MP4Sample& sample : track_.samples) {
        if (!readable(sample)) continue;
        if (sample.size > budget) break;
        budget -= sample.size;
        after -= std::min<std::uint64_t>(after, sample.size);
        const auto bytes = MP4Reader::read(sample, *handle_);
        visit(bytes, sample, after);
    }
}

} // namespace vexa
