#include "app/Style/SelectedRowInk.h"

#include "app/Style/ReadableInk.h"

#include <QPalette>
#include <QWidget>

namespace vexa::app::SelectedRowInk {

void apply(QWidget& row, std::optional<QColor> selection) {
    // Set on every widget of the row: under a style sheet a widget keeps its own palette.
    const QList<QWidget*> widgets = QList<QWidget*>{&row} + row.findChildren<QWidget*>();
    if (!selection) {
        for (QWidget* widget : widgets)
            widget->setPalette(QPalette());
        return;
    }
    // The row's own palette, unlike its look, stays with it: start from its parent's.
    QPalette palette = row.parentWidget() ? row.parentWidget()->palette() : row.palette();
    palette.setColor(QPalette::Window, *selection);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::PlaceholderText})
        palette.setColor(role, ReadableInk::on(palette.color(role), *selection));
    for (QWidget* widget : widgets)
        widget->setPalette(palette);
}

QColor groundOf(const QWidget& widget) {
    // Under a style sheet a parent's own palette is not handed down: the nearest
    // widget that set one, the row or a painted backdrop, tells what is behind.
    for (const QWidget* ground = &widget; ground && !ground->isWindow(); ground = ground->parentWidget())
        if (ground->testAttribute(Qt::WA_SetPalette)) return ground->palette().color(QPalette::Window);
    return widget.palette().color(QPalette::Window);
}

} // namespace vexa::app::SelectedRowInk
