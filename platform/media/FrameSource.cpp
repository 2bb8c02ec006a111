#include "platform/media/FrameSource.h"

#include "platform/concurrency/TaskGroup.h"
#include "platform/media/VideoDecoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace vexa::media {
namespace {

// Decoders kept per (file, track): enough for a transition between two stretches of one
// file and a scrub request running beside playback.
constexpr size_t maxDecodersPerTrack = 3;
// Open decoders kept in all: each holds its codec threads and frame buffers, so a long
// montage closes the least recently used ones instead of keeping every file open.
constexpr size_t maxOpenDecoders = 8;

// How far ahead of a decoder's last frame a request still counts as "moving forward",
// where decoding on is cheaper than seeking.
const MediaTime forwardReach(1, 1);

} // namespace

class FrameSource::Cache {
  public:
    // `servesUntil`: the end of the segment, in composition time, the frame is shown in.
    VideoFrame frame(const std::filesystem::path& file, int32_t trackID, MediaTime time,
                     MediaTime servesUntil, std::stop_token stop, FrameForm form) {
        std::shared_ptr<Slot> slot = acquire({file, trackID}, time, servesUntil, stop);
        if (!slot) return {};
        struct Release {
            Cache& cache;
            std::shared_ptr<Slot>& slot;
            ~Release() { cache.release(*slot); }
        } release{*this, slot};
        if (!slot->decoder) {
            try {
                slot->decoder = std::make_unique<VideoDecoder>(file, trackID);
                ++decoderCount_;
            } catch (...) {
                slot->broken = true;
                throw;
            }
        }
        const bool reused = slot->last && slot->last->contains(time);
        std::optional<VideoFrame> frame = slot->decoder->frameAt(time, SeekAccuracy::exact, form);
        if (!frame) {
            slot->last.reset();
            return {};
        }
        if (!reused) ++fetched_;
        slot->last = frame->timeRange();
        return std::move(*frame);
    }

    void closeBefore(MediaTime t) {
        std::vector<std::shared_ptr<Slot>>
            closing; // closed once the lock is let go: that joins codec threads
        {
            std::lock_guard lock(mutex_);
            for (auto& [key, slots] : slots_)
                std::erase_if(slots, [&](const std::shared_ptr<Slot>& slot) {
                    const bool past = !slot->busy && slot->servesUntil && *slot->servesUntil <= t;
                    if (past) closing.push_back(slot);
                    return past;
                });
        }
    }

    int decoderCount() const { return decoderCount_; }
    int64_t fetched() const { return fetched_; }
    int openCount() const {
        std::lock_guard lock(mutex_);
        size_t open = 0; // a busy slot may still be opening its decoder
        for (const auto& [key, slots] : slots_)
            open += slots.size();
        return static_cast<int>(open);
    }

  private:
    struct Slot {
        std::unique_ptr<VideoDecoder> decoder;
        std::optional<TimeRange> last;        // the frame the decoder returned last
        std::optional<MediaTime> servesUntil; // the end of the segment it was last asked for
        bool busy = false;
        bool broken = false;
        uint64_t lastUse = 0;
    };
    using Key = std::pair<std::filesystem::path, int32_t>;

    // 0: holds the frame; 1: reached by decoding forward; 2: needs a seek.
    static int cost(const Slot& slot, MediaTime time) {
        if (!slot.last) return 2;
        if (slot.last->contains(time)) return 0;
        if (time >= slot.last->start && time < slot.last->endExclusive() + forwardReach) return 1;
        return 2;
    }

    std::shared_ptr<Slot> acquire(const Key& key, MediaTime time, MediaTime servesUntil,
                                  std::stop_token stop) {
        std::unique_lock lock(mutex_);
        std::vector<std::shared_ptr<Slot>>& slots = slots_[key];
        for (;;) {
            if (stop.stop_requested()) return nullptr;
            std::shared_ptr<Slot> best;
            for (const auto& slot : slots)
                if (!slot->busy && (!best || cost(*slot, time) < cost(*best, time))) best = slot;
            // A fresh decoder beats seeking one that another stretch of the file is using.
            if ((!best || cost(*best, time) == 2) && slots.size() < maxDecodersPerTrack) {
                best = slots.emplace_back(std::make_shared<Slot>());
                closeLeastRecentlyUsed();
            }
            if (best) {
                best->busy = true;
                best->lastUse = ++uses_;
                best->servesUntil = servesUntil;
                return best;
            }
            freed_.wait(lock);
        }
    }

    // Drops idle decoders beyond the limit, the longest unused first (with the lock held).
    void closeLeastRecentlyUsed() {
        size_t open = 0;
        for (const auto& [key, slots] : slots_)
            open += slots.size();
        while (open > maxOpenDecoders) {
            std::vector<std::shared_ptr<Slot>>* owner = nullptr;
            size_t oldest = 0;
            for (auto& [key, slots] : slots_)
                for (size_t i = 0; i < slots.size(); ++i)
                    if (!slots[i]->busy && slots[i]->decoder &&
                        (!owner || slots[i]->lastUse < (*owner)[oldest]->lastUse)) {
                        owner = &slots;
                        oldest = i;
                    }
            if (!owner) return; // all busy: the limit is exceeded only while they are
            owner->erase(owner->begin() + static_cast<std::ptrdiff_t>(oldest));
            --open;
        }
    }

    void release(Slot& slot) {
        {
            std::lock_guard lock(mutex_);
            slot.busy = false;
            if (slot.broken) {
                for (auto& [key, slots] : slots_)
                    std::erase_if(slots, [&](const std::shared_ptr<Slot>& s) { return s.get() == &slot; });
            }
        }
        freed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::map<Key, std::vector<std::shared_ptr<Slot>>> slots_;
    std::atomic<int> decoderCount_{0};
    std::atomic<int64_t> fetched_{0};
    uint64_t uses_ = 0;
};

FrameSource::FrameSource(std::shared_ptr<const Composition> composition)
    : composition_(std::move(composition)), cache_(std::make_unique<Cache>()) {
    if (!composition_) throw std::invalid_argument("frame source without a composition");
}

FrameSource::~FrameSource() = default;

std::shared_ptr<const image::Image> FrameSource::frame(int32_t trackID, MediaTime t, std::stop_token stop) {
    return frame(trackID, t, stop, FrameForm::picture).image;
}

VideoFrame FrameSource::frame(int32_t trackID, MediaTime t, std::stop_token stop, FrameForm form) {
    const CompositionTrack* track = composition_->track(trackID);
    if (!track || track->mediaType() != MediaType::video) return {};
    const CompositionSegment* segment = track->segmentAt(t);
    if (!segment || segment->isEmpty()) return {};
    return cache_->frame(segment->source->file, segment->source->trackID, *segment->sourceTime(t),
                         segment->target.endExclusive(), stop, form);
}

CompositionRequest FrameSource::request(MediaTime t, std::shared_ptr<const VideoInstruction> instruction,
                                        RenderSize renderSize, std::stop_token stop, FrameForm form) {
    CompositionRequest request{t, std::move(instruction), renderSize, {}, {}};
    if (!request.instruction) return request;
    for (const int32_t trackID : request.instruction->requiredSourceTrackIDs()) {
        const bool listed = std::any_of(request.sourceFrames.begin(), request.sourceFrames.end(),
                                        [&](const auto& entry) { return entry.first == trackID; });
        if (!listed)
            request.sourceFrames.emplace_back(trackID, nullptr); // a track drawn twice is fetched once
    }
    // Several tracks (a comparison, a transition) decode side by side on the shared
    // pool; the first on this thread.
    std::vector<VideoFrame> frames(request.sourceFrames.size());
    concurrency::TaskGroup others(stop);
    for (size_t i = 1; i < frames.size(); ++i)
        others.run([this, &request, &frames, i, t, stop, form] {
            frames[i] = frame(request.sourceFrames[i].first, t, stop, form);
        });
    if (!frames.empty()) frames[0] = frame(request.sourceFrames[0].first, t, stop, form);
    others.wait();
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].planes)
            request.sourcePlanes.emplace_back(request.sourceFrames[i].first, std::move(frames[i].planes));
        else
            request.sourceFrames[i].second = std::move(frames[i].image);
    std::erase_if(request.sourceFrames,
                  [&](const auto& entry) { return request.sourcePlanesOf(entry.first) != nullptr; });
    return request;
}

void FrameSource::closeDecodersBefore(MediaTime t) {
    cache_->closeBefore(t);
}

int FrameSource::decoderCount() const {
    return cache_->decoderCount();
}
int FrameSource::openDecoderCount() const {
    return cache_->openCount();
}
int64_t FrameSource::decodedFrameCount() const {
    return cache_->fetched();
}

} // namespace vexa::media
