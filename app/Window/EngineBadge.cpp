/*
 * Keeps a clickable capsule in step with a ride's engine reading: the constructor and the
 * engineChanged signal both run refresh, which reads the ride afresh. A click goes through the
 * static open. Model and ride are held by reference, so both must outlive the badge.
 */
#include "app/Window/EngineBadge.h"

#include "app/Core/AppModel.h"
#include "app/Engine/EngineTexts.h"

namespace vexa::app {

namespace {
const QString symbol = QStringLiteral("gauge.with.dots.needle.67percent");
}

EngineBadge::EngineBadge(AppModel& model, RideItem& item, QWidget* parent)
    : CapsuleBadge(QString(), symbol, QColor(), parent), item_(item) {
    setObjectName(QStringLiteral("engineBadge"));
    setClickable(true);
    connect(this, &CapsuleBadge::clicked, this, [this, &model] { open(model, item_); });
    connect(&item, &RideItem::engineChanged, this, &EngineBadge::refresh);
    refresh();
}

void EngineBadge::open(AppModel& model, const RideItem& item) {
    // Selected first, so whatever reacts to the mode or tab change already finds this ride
    // selected.
    model.setListSelection(item.id());
    if (model.mode() != WorkspaceMode::edit) model.setMode(WorkspaceMode::edit);
    if (model.editorInspectorTab() != EditorInspectorTab::engine)
        model.setEditorInspectorTab(EditorInspectorTab::engine);
}

void EngineBadge::refresh() {
    const auto& reading = item_.engine();
    // Set before the early return, so losing the reading hides the badge.
    setVisible(reading != nullptr);
    if (!reading) return;
    set(EngineTexts::badge(*reading), symbol, tint());
    setToolTip(EngineTexts::badgeHelp(*reading));
}

} // namespace vexa::app
