// Songs as the timeline's music takes them: probed, checked, decoded and their
// beats found. Only the refusal of the file (VexaError) and the media layer's
// and decoder's errors (MediaError) may escape, and a song that loads has a
// length and its beats are song times.
#include "Audio/MusicBed.h"
#include "Core/VexaError.h"
#include "platform/media/MediaError.h"
#include "support/FuzzContract.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexa::fuzz::silenceFFmpeg();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    const auto file = fuzz::inputFile(std::span(data, size), ".m4a");
    fuzz::expectOnly<VexaError, media::MediaError>([&] {
        const MusicBed song = MusicBed::load(file);
        fuzz::check(std::isfinite(song.duration) && song.duration > 1, "a song longer than a second");
        for (const double beat : song.grid(BeatSnap::beat))
            fuzz::check(std::isfinite(beat) && beat >= 0, "beats are song times");
    });
    return 0;
}
