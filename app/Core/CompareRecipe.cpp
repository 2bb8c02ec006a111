/*
 * Gathers a comparison's settings from the model into a recipe, then turns that recipe into a
 * composition request for one output size. The recipe holds the rides by shared pointer and the
 * rest by value, so building a request never goes back to the model. Whatever depends on the
 * output shape, the layout and the crops, waits until the request.
 */
#include "app/Core/CompareRecipe.h"

#include "app/Core/AppModel.h"
#include "app/Core/MapPictures.h"

namespace vexa::app {

// Gives nothing until both sides have an item with its ride; the alignment is taken as passed in.
std::optional<CompareRecipe> AppModel::compareRecipe(const RideAlignment& alignment) const {
    const RideItem* a = item(compareAID());
    const RideItem* b = item(compareBID());
    if (!a || !b || !a->ride() || !b->ride()) return std::nullopt;
    return CompareRecipe{
        .a = a->ride(),
        .b = b->ride(),
        .alignment = alignment,
        .mode = compareMode(),
        .layout = compareLayout(),
        .overlay = overlay(),
        .audio = compareAudio(),
        .names = {nameA(), nameB()},
        .framings = compareFramings(),
        .adjustments = {sideAdjustments(*this, a->id()), sideAdjustments(*this, b->id())},
        .maps = mapPictures(settings()),
    };
}

CompositionFactory::CompareRequest CompareRecipe::request(const ExportPreset& preset,
                                                          image::Size renderSize) const {
    // The layout is settled before the lanes are measured, since the lanes' shapes follow from it
    // and the crops below from them.
    const CompareLayout resolved = resolvedLayout(layout, renderSize.width, renderSize.height);
    const auto lanes = CompositionFactory::compareLanes(renderSize, resolved).lanes;
    std::vector<FramingSet> sides = framings;
    // Pads a short list with default sets and drops extras, so both indexes below exist.
    sides.resize(2);
    return CompositionFactory::CompareRequest{
        .a = a,
        .b = b,
        .alignment = alignment,
        .mode = mode,
        .layout = resolved,
        .overlay = overlay,
        .renderSize = renderSize,
        .maxFPS = preset.maxFPS,
        .safeInsets = preset.safeInsets,
        .audio = audio,
        .names = {names.first.toStdString(), names.second.toStdString()},
        .framings = {sides[0].framing(lanes[0].width, lanes[0].height),
                     sides[1].framing(lanes[1].width, lanes[1].height)},
        .adjustments = adjustments,
        .maps = maps,
    };
}

CompareLayout resolvedLayout(LayoutChoice choice, double width, double height) {
    switch (choice) {
    case LayoutChoice::sideBySide:
        return CompareLayout::sideBySide;
    case LayoutChoice::stacked:
        return CompareLayout::stacked;
    case LayoutChoice::automatic:
        break;
    }
    // 1080 by 1920 stacks; 1080 by 1080 is not taller than wide, so it goes side by side.
    return height > width ? CompareLayout::stacked : CompareLayout::sideBySide;
}

ImageAdjustments sideAdjustments(const AppModel& model, const std::optional<UUID>& rideID) {
    const RideItem* ride = model.item(rideID);
    return ride ? ride->adjust().combined(model.look()) : ImageAdjustments::identity();
}

} // namespace vexa::app
