/*
 * Builds toolbar buttons with one shared look; the caller passes the parent, which owns the button
 * through Qt, and connects the click itself.
 */
#include "app/Edit/ToolbarButton.h"

#include "app/Core/SymbolIcon.h"

#include <QToolButton>

namespace vexa::app {

QToolButton* toolbarButton(QWidget* parent, const QString& text, const QString& symbol, const QString& help) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(symbolIcon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace vexa::app
