#pragma once

#include "Audio/MusicBed.h"
#include "Audio/MusicSettings.h"
#include "Render/FrameFade.h"
#include "Render/MontageTiming.h"
#include "platform/media/AudioMix.h"
#include "platform/media/Composition.h"

#include <optional>
#include <vector>

namespace vexa::CompositionFactory {

// Lays the song under a montage (on a new audio track of `composition`) and
// builds the mix: the song faded in and out, the rides' sound lowered under it
// and back at full level after it, crossfaded over overlaps (silent at the
// middle of a dip to black) and faded with the picture. `rideTracks` carry the
// entries alternately, as the video tracks do. Nothing when no curve is needed.
// Negative or non-finite fades and volumes count as 0. A failed insertion of
// the song throws.
std::optional<media::AudioMix> montageAudio(media::Composition& composition,
                                            const std::vector<const media::CompositionTrack*>& rideTracks,
                                            const MontageTiming& timing, double duration,
                                            const FrameFade& fade, const MusicBed* music,
                                            const MusicSettings& settings);

} // namespace vexa::CompositionFactory
