/*
 * Copies the comparison's settings out of the model, then turns such a copy into a composition
 * request for one preset and size. compareInputs() reads the model, while compareRequest() works
 * from its arguments alone, so one set of inputs can serve several render sizes.
 */
#include "app/Compare/CompareInputs.h"

#include "app/Compare/CompareBuildKey.h"
#include "app/Compare/CompareRules.h"
#include "app/Core/AppModel.h"

namespace vexa::app::compare {

std::optional<CompareInputs> compareInputs(const AppModel& model, const RideAlignment& alignment) {
    const RideItem* a = model.item(model.compareAID());
    const RideItem* b = model.item(model.compareBID());
    // An item can be in the project without a derived ride, so both are checked before use.
    if (!a || !b || !a->ride() || !b->ride()) return std::nullopt;
    return CompareInputs{
        .a = a->ride(),
        .b = b->ride(),
        .alignment = alignment,
        .mode = model.compareMode(),
        .layout = model.compareLayout(),
        .overlay = model.overlay(),
        .audio = model.compareAudio(),
        .names = {model.nameA(), model.nameB()},
        .framings = model.compareFramings(),
        .adjustments = {sideAdjustments(model, a->id()), sideAdjustments(model, b->id())},
    };
}

CompositionFactory::CompareRequest compareRequest(const CompareInputs& inputs, const ExportPreset& preset,
                                                  image::Size renderSize) {
    // The layout comes first because the lanes depend on it, and each framing below is chosen by
    // its lane's width and height.
    const CompareLayout layout = resolvedLayout(inputs.layout, renderSize.width, renderSize.height);
    const auto lanes = CompositionFactory::compareLanes(renderSize, layout).lanes;
    std::vector<FramingSet> framings = inputs.framings;
    // This works on a copy. A missing entry becomes a default FramingSet and extra ones are
    // dropped, so indexes 0 and 1 below are always valid.
    framings.resize(2);
    return CompositionFactory::CompareRequest{
        .a = inputs.a,
        .b = inputs.b,
        .alignment = inputs.alignment,
        .mode = inputs.mode,
        .layout = layout,
        .overlay = inputs.overlay,
        .renderSize = renderSize,
        .maxFPS = preset.maxFPS,
        .safeInsets = preset.safeInsets,
        .audio = inputs.audio,
        .names = {inputs.names.first.toStdString(), inputs.names.second.toStdString()},
        .framings = {framings[0].framing(lanes[0].width, lanes[0].height),
                     framings[1].framing(lanes[1].width, lanes[1].height)},
        .adjustments = inputs.adjustments,
    };
}

} // namespace vexa::app::compare
