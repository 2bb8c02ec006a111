/*
 * Takes a snapshot of the model state that the timeline preview is built from, and compares two
 * snapshots field by field. Doubles held in the key, its clips, transitions, music settings and
 * adjustments go through sameNumber, so they match exactly or as two NaNs. Clips and adjustments
 * are filled in one loop, so entries at the same index belong to the same clip.
 */
#include "app/Timeline/TimelineBuildKey.h"

#include "app/Core/AppModel.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::timeline {

namespace {

bool sameTransition(const ClipTransition& a, const ClipTransition& b) {
    return a.kind == b.kind && sameNumber(a.duration, b.duration);
}

// A field missing from this comparison could change while two keys still count as equal.
bool sameSettings(const MusicSettings& a, const MusicSettings& b) {
    return sameNumber(a.offset, b.offset) && sameNumber(a.volume, b.volume) &&
           sameNumber(a.rideVolume, b.rideVolume) && sameNumber(a.fadeIn, b.fadeIn) &&
           sameNumber(a.fadeOut, b.fadeOut) && a.snap == b.snap;
}

bool sameAdjustments(const ImageAdjustments& a, const ImageAdjustments& b) {
    return std::all_of(ImageAdjustments::allKeys.begin(), ImageAdjustments::allKeys.end(),
                       [&](ImageAdjustments::Key key) { return sameNumber(a[key], b[key]); });
}

// Given both end iterators, std::equal also compares the lengths, so lists of different sizes are
// unequal instead of being read past the end.
template <class T, class Same> bool sameLists(const std::vector<T>& a, const std::vector<T>& b, Same same) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

} // namespace

// NaN is unequal even to itself under ==, hence the second test.
bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool ClipKey::operator==(const ClipKey& other) const {
    return source == other.source && ride == other.ride && sameNumber(start, other.start) &&
           sameNumber(end, other.end) && slowZoom == other.slowZoom;
}

bool TimelineBuildKey::operator==(const TimelineBuildKey& other) const {
    return clips == other.clips && overlay == other.overlay && presetID == other.presetID &&
           sameLists(transitions, other.transitions, sameTransition) &&
           sameNumber(startFade, other.startFade) && sameNumber(endFade, other.endFade) &&
           metrics == other.metrics && music == other.music &&
           sameSettings(musicSettings, other.musicSettings) &&
           sameLists(adjust, other.adjust, sameAdjustments);
}

TimelineBuildKey buildKey(const AppModel& model) {
    TimelineBuildKey key;
    key.overlay = model.overlay();
    key.presetID = model.presetID();
    key.transitions = model.resolvedTransitions();
    key.startFade = model.startFade();
    key.endFade = model.endFade();
    key.metrics = model.montageMetrics();
    // With no song the optional stays empty, so adding or removing one changes the key even when
    // the settings stay the same.
    if (model.music()) key.music = model.music()->url;
    key.musicSettings = model.musicSettings();
    for (const TimelineClip& clip : model.timeline()) {
        const RideItem* ride = model.item(clip.sourceID);
        key.clips.push_back(
            {clip.sourceID, ride ? ride->ride().get() : nullptr, clip.start, clip.end, clip.slowZoom});
        // A photo's own adjustments are looked up first, as the segments do.
        if (const PhotoItem* photo = model.photo(clip.sourceID)) {
            key.adjust.push_back(model.look().combined(photo->adjust()));
        } else if (ride) {
            key.adjust.push_back(model.look().combined(ride->adjust()));
        } else {
            // A source that is neither photo nor ride still gets an entry, which keeps adjust in
            // step with clips.
            key.adjust.push_back(ImageAdjustments::identity());
        }
    }
    return key;
}

} // namespace vexa::app::timeline
