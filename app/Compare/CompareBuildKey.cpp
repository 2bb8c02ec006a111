/*
 * Collects the model's compare settings into values that can be compared, so a caller can tell a
 * change that needs a realignment or a rebuild from one that only redraws the overlay. alignKey()
 * forms the inner part of buildKey().
 */
#include "app/Compare/CompareBuildKey.h"

#include "app/Core/AppModel.h"
#include "app/Core/CompareRecipe.h"

namespace vexa::app::compare {

bool onlyRestyles(const CompareBuildKey& shown, const CompareBuildKey& next) {
    if (shown.overlay.logo != next.overlay.logo) return false;
    // Copying all of the key and replacing just two fields means that a field added later counts
    // as needing a rebuild. Equal keys also give true.
    CompareBuildKey restyled = shown;
    restyled.names = next.names;
    restyled.overlay = next.overlay;
    return restyled == next;
}

AlignKey alignKey(const AppModel& model) {
    AlignKey key{.a = model.compareAID(), .b = model.compareBID(), .sync = model.compareSync()};
    const RideItem* a = model.item(key.a);
    const RideItem* b = model.item(key.b);
    for (const RideItem* item : {a, b})
        if (item) key.rides.push_back(rideStamp(*item));
    // Only A's clip range counts; B's In and Out are not in the key.
    if (a) {
        key.aStart = a->clipStart();
        key.aEnd = a->clipEnd();
    }
    if (key.sync == RideAlignment::Method::manual) key.marks = model.compareMarks();
    return key;
}

CompareBuildKey buildKey(const AppModel& model, const std::optional<RideAlignment>& alignment,
                         uint64_t revision) {
    // Without an alignment bStart is empty, which differs from a start of 0.
    return CompareBuildKey{
        .align = alignKey(model),
        .bStart = alignment ? std::optional<double>(alignment->bStart) : std::nullopt,
        .revision = revision,
        .mode = model.compareMode(),
        .layout = model.compareLayout(),
        .audio = model.compareAudio(),
        .names = {model.nameA(), model.nameB()},
        .overlay = model.overlay(),
        .presetID = model.presetID(),
        .adjust = {sideAdjustments(model, model.compareAID()), sideAdjustments(model, model.compareBID())},
    };
}

} // namespace vexa::app::compare
