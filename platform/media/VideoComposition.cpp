/*
 * Describes a video timeline as consecutive instructions with a render size and a frame duration,
 * and answers which instruction covers a time and how many frames a duration needs. The
 * constructor throws on input that breaks its rules, and the lookups rely on that: the search
 * needs the instructions in time order, and duration() reads just the end of the last one.
 */
#include "platform/media/VideoComposition.h"

#include "platform/image/Image.h"
#include "platform/media/Compositor.h"

#include <algorithm>
#include <stdexcept>

namespace vexa::media {

VideoComposition::VideoComposition(RenderSize renderSize, MediaTime frameDuration,
                                   std::vector<std::shared_ptr<const VideoInstruction>> instructions,
                                   CompositorFactory compositorFactory)
    : renderSize_(renderSize), frameDuration_(frameDuration), instructions_(std::move(instructions)),
      compositorFactory_(std::move(compositorFactory)) {
    if (renderSize.width <= 0 || renderSize.height <= 0 || renderSize.width > image::Image::maxSide ||
        renderSize.height > image::Image::maxSide)
        throw std::invalid_argument(
            "video composition render size out of range: " + std::to_string(renderSize.width) + "×" +
            std::to_string(renderSize.height));
    if (!frameDuration.isValid() || frameDuration.value <= 0)
        throw std::invalid_argument("video composition frame duration must be positive");
    if (!compositorFactory_) throw std::invalid_argument("video composition without a compositor");
    // Each instruction must start exactly where the one before ended, the first at zero: 0–2 s
    // then 2–5 s passes, but 0–2 s then 3–5 s throws at 2 s. An empty list is accepted.
    MediaTime expected = MediaTime::zero();
    for (const auto& instruction : instructions_) {
        if (!instruction) throw std::invalid_argument("video composition with a missing instruction");
        const TimeRange range = instruction->timeRange();
        if (!range.start.isValid() || !range.duration.isValid() || range.isEmpty())
            throw std::invalid_argument("video instruction with an empty time range");
        if (range.start != expected)
            throw std::invalid_argument("video instructions leave a gap or overlap at " +
                                        expected.description());
        expected = range.endExclusive();
    }
}

MediaTime VideoComposition::duration() const {
    return instructions_.empty() ? MediaTime::zero() : instructions_.back()->timeRange().endExclusive();
}

std::shared_ptr<const VideoInstruction> VideoComposition::instructionAt(MediaTime t) const {
    if (instructions_.empty()) return nullptr;
    // Finds the first instruction that ends after the time. Ends are exclusive, so with 0–2 s and
    // 2–5 s, a time of 2 s gives the second.
    const auto it = std::upper_bound(instructions_.begin(), instructions_.end(), t,
                                     [](MediaTime time, const std::shared_ptr<const VideoInstruction>& i) {
                                         return time < i->timeRange().endExclusive();
                                     });
    // A time at or past the end still gets the last instruction, so null means there are none.
    return it == instructions_.end() ? instructions_.back() : *it;
}

int64_t VideoComposition::frameCount(MediaTime duration) const {
    if (duration.value <= 0) return 0;
    const int64_t whole = duration.floorDiv(frameDuration_);
    // A partial frame at the end counts as a whole one: at 30 frames a second, 1 s gives 30 and
    // 1.01 s gives 31.
    return frameTime(whole) < duration ? whole + 1 : whole;
}

std::unique_ptr<Compositor> VideoComposition::makeCompositor() const {
    return compositorFactory_();
}

} // namespace vexa::media
