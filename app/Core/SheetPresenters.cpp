/*
 * Keeps one presenters object per model: found among its direct children, or made with the model
 * as its owning parent.
 */
#include "app/Core/SheetPresenters.h"

#include "app/Core/AppModel.h"

namespace vexa::app {

SheetPresenters& SheetPresenters::of(AppModel& model) {
    if (auto* existing = model.findChild<SheetPresenters*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new SheetPresenters(model);
}

SheetPresenters::SheetPresenters(AppModel& model) : QObject(&model) {}

} // namespace vexa::app
