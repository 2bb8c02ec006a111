#pragma once

#include "platform/image/Image.h"
#include "platform/media/Composition.h"
#include "platform/media/Compositor.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoComposition.h"
#include "platform/media/VideoDecoder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>

namespace vexa::media {

// Fetches the decoded source frames a compositor needs. For a composition time it finds
// each required track's segment and source time and takes the frame that contains that
// time from a decoder cached per (file, track). Times that move forward reuse the
// decoder's sequential decoding instead of seeking; a time inside the last decoded
// frame reuses that frame. Thread-safe: requests may come from several threads and out
// of order (scrubbing); each cached decoder serves one request at a time. A request
// that would make a busy or distant decoder seek gets a decoder of its own (up to three
// per file and track); beyond eight open decoders the least recently used idle ones close.
class FrameSource {
  public:
    explicit FrameSource(std::shared_ptr<const Composition> composition);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    const Composition& composition() const { return *composition_; }

    // The request for composition time `t` under `instruction`, with every required
    // track's frame (none for a gap, a missing track or a track past its end: a
    // compositor draws what it has). Throws MediaError when a source cannot be decoded.
    // With FrameForm::planes, frames already in the encoder's form come as
    // their planes, in `sourcePlanes`.
    CompositionRequest request(MediaTime t, std::shared_ptr<const VideoInstruction> instruction,
                               RenderSize renderSize, std::stop_token stop = {},
                               FrameForm form = FrameForm::picture);

    // The frame of composition track `trackID` at composition time `t`, or none.
    // Throws MediaError when the source file cannot be opened or decoded.
    std::shared_ptr<const image::Image> frame(int32_t trackID, MediaTime t, std::stop_token stop = {});
    // The same as a picture or planes (see VideoDecoder's FrameForm); image and planes none for no frame.
    VideoFrame frame(int32_t trackID, MediaTime t, std::stop_token stop, FrameForm form);

    // The caller asks for nothing before `t` from now on (an export moving
    // forward): closes the idle decoders whose last frame came from a segment
    // that ends at or before `t`, so a montage keeps open only the decoders
    // of the clips in play, not those of the eight clips before.
    void closeDecodersBefore(MediaTime t);

    // Decoders opened so far (for diagnostics and tests).
    int decoderCount() const;
    // Decoders open now, or being opened.
    int openDecoderCount() const;
    // Frames fetched from decoders so far; asking again for a time inside the frame a
    // decoder returned last reuses that frame and does not count.
    int64_t decodedFrameCount() const;

  private:
    class Cache;

    std::shared_ptr<const Composition> composition_;
    std::unique_ptr<Cache> cache_;
};

} // namespace vexa::media
