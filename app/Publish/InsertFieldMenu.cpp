/*
 * Builds a button's drop-down of template fields once, in the constructor, and reports a pick
 * through chosen() without touching any text.
 */
#include "app/Publish/InsertFieldMenu.h"

#include "app/Core/QtText.h"
#include "app/Style/SymbolIcon.h"

#include <QMenu>

namespace vexa::app {

InsertFieldMenu::InsertFieldMenu(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("insertField"));
    setText(tr("Insert Field"));
    setIcon(symbolIcon(QStringLiteral("curlybraces")));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip(tr("Add a field (it's filled in from the ride) at the cursor"));
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    for (PublishFieldGroup group : allPublishFieldGroups) {
        menu->addSection(qText(rawValue(group)));
        for (PublishField field : allPublishFields()) {
            // Scans the full list for each group, so fields keep their order from
            // allPublishFields() within a group. The vexa:: prefix is needed because the loop
            // variable hides the function of the same name.
            if (vexa::group(field) != group) continue;
            QAction* item = menu->addAction(qText(title(field)) + QStringLiteral("  ") +
                                            QString::fromStdString(token(field)));
            connect(item, &QAction::triggered, this, [this, field] { emit chosen(field); });
        }
    }
    setMenu(menu);
}

} // namespace vexa::app
