#pragma once

#include "platform/media/MediaTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vexa::media {

class Compositor;

// What one stretch of composition time draws. Callers derive their own instruction
// type carrying their drawing plan; their compositor down-casts it.
class VideoInstruction {
  public:
    VideoInstruction(TimeRange timeRange, std::vector<int32_t> requiredSourceTrackIDs)
        : timeRange_(timeRange), requiredSourceTrackIDs_(std::move(requiredSourceTrackIDs)) {}
    virtual ~VideoInstruction() = default;

    TimeRange timeRange() const { return timeRange_; }
    // Composition tracks whose frames the compositor needs, in the order it draws them
    // (duplicates allowed).
    const std::vector<int32_t>& requiredSourceTrackIDs() const { return requiredSourceTrackIDs_; }
    // Whether the frame at `t` may be drawn on its source's decoded planes,
    // with no BGRA stage: an export then asks for planes, and the compositor
    // still decides per frame (converting them when it cannot keep them).
    virtual bool mayKeepPlanes(MediaTime) const { return false; }

  private:
    TimeRange timeRange_;
    std::vector<int32_t> requiredSourceTrackIDs_;
};

struct RenderSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const RenderSize&, const RenderSize&) = default;
};

// Makes one compositor per player or export, as each keeps its own state.
using CompositorFactory = std::function<std::unique_ptr<Compositor>()>;

// How a composition's video becomes frames: render size, frame duration, instructions
// that cover the composition's whole duration without gaps, and the compositor.
// Immutable once made; share as std::shared_ptr<const VideoComposition>.
class VideoComposition {
  public:
    // Throws std::invalid_argument for a non-positive or oversized render size, a
    // non-positive frame duration, an empty instruction, or instructions that do not
    // follow each other without gaps or overlaps from time zero.
    VideoComposition(RenderSize renderSize, MediaTime frameDuration,
                     std::vector<std::shared_ptr<const VideoInstruction>> instructions,
                     CompositorFactory compositorFactory);

    RenderSize renderSize() const { return renderSize_; }
    MediaTime frameDuration() const { return frameDuration_; }
    const std::vector<std::shared_ptr<const VideoInstruction>>& instructions() const { return instructions_; }
    // The end of the last instruction.
    MediaTime duration() const;

    // The instruction covering `t`; the last one for times at or past the end, the first
    // for negative times; none without instructions.
    std::shared_ptr<const VideoInstruction> instructionAt(MediaTime t) const;

    // Output frame `index` starts at index × frameDuration.
    MediaTime frameTime(int64_t index) const { return MediaTime::fromFrames(index, frameDuration_); }
    // The output frame whose [start, start + frameDuration) holds `t`.
    int64_t frameIndex(MediaTime t) const { return t.floorDiv(frameDuration_); }
    // Output frames over `duration`: the frame that starts before the end is included.
    int64_t frameCount(MediaTime duration) const;

    std::unique_ptr<Compositor> makeCompositor() const;

  private:
    RenderSize renderSize_;
    MediaTime frameDuration_;
    std::vector<std::shared_ptr<const VideoInstruction>> instructions_;
    CompositorFactory compositorFactory_;
};

} // namespace vexa::media
