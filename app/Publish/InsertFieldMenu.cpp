#include "app/Publish/InsertFieldMenu.h"

#include "app/Core/SymbolIcon.h"

#include <QMenu>

namespace vexa::app {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

InsertFieldMenu::InsertFieldMenu(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("insertField"));
    setText(tr("Insert Field"));
    setIcon(symbolIcon(QStringLiteral("curlybraces")));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip(tr("Add a field (it's filled in from the ride) at the cursor"));
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    for (PublishFieldGroup group : allPublishFieldGroups) {
        menu->addSection(qs(rawValue(group)));
        for (PublishField field : allPublishFields()) {
            if (vexa::group(field) != group) continue;
            QAction* item = menu->addAction(qs(title(field)) + QStringLiteral("  ") +
                                            QString::fromStdString(token(field)));
            connect(item, &QAction::triggered, this, [this, field] { emit chosen(field); });
        }
    }
    setMenu(menu);
}

} // namespace vexa::app
