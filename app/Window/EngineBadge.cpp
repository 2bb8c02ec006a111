#include "app/Window/EngineBadge.h"

#include "app/Core/AppModel.h"
#include "app/Engine/EngineTexts.h"

#include <QMouseEvent>

namespace vexa::app {

EngineBadge::EngineBadge(AppModel& model, RideItem& item, QWidget* parent)
    : PhotoBadge(QString(), QStringLiteral("gauge.with.dots.needle.67percent"), parent), model_(model),
      item_(item) {
    setObjectName(QStringLiteral("engineBadge"));
    setCursor(Qt::PointingHandCursor);
    connect(&item, &RideItem::engineChanged, this, &EngineBadge::refresh);
    refresh();
}

void EngineBadge::open(AppModel& model, const RideItem& item) {
    model.setListSelection(item.id());
    if (model.mode() != WorkspaceMode::edit) model.setMode(WorkspaceMode::edit);
    if (model.editorInspectorTab() != EditorInspectorTab::engine)
        model.setEditorInspectorTab(EditorInspectorTab::engine);
}

void EngineBadge::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        open(model_, item_);
        event->accept();
        return;
    }
    PhotoBadge::mouseReleaseEvent(event);
}

void EngineBadge::refresh() {
    const auto& reading = item_.engine();
    setVisible(reading != nullptr);
    if (!reading) return;
    setText(EngineTexts::badge(*reading));
    setToolTip(EngineTexts::badgeHelp(*reading));
}

} // namespace vexa::app
