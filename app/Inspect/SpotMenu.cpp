#include "app/Inspect/SpotMenu.h"

#include "app/Core/AppModel.h"
#include "app/Inspect/OverlayText.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPixmapCache>

namespace vexa::app {

SpotMenu::SpotMenu(AppModel& model, WidgetKind kind, QWidget* parent)
    : QToolButton(parent), model_(model), kind_(kind) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(this);
    auto* spots = new QActionGroup(menu);
    for (WidgetSlot slot : allWidgetSlots) {
        QAction* action = menu->addAction(spotIcon(slot, palette().color(QPalette::WindowText)),
                                          OverlayText::text(title(slot)));
        action->setCheckable(true);
        action->setData(static_cast<int>(slot));
        spots->addAction(action);
        connect(action, &QAction::triggered, this, [this, slot] {
            OverlayConfig overlay = model_.overlay();
            overlay.move(kind_, slot);
            model_.setOverlay(std::move(overlay));
        });
    }
    setMenu(menu);
    connect(&model_, &AppModel::overlayChanged, this, &SpotMenu::refresh);
    refresh();
}

QIcon SpotMenu::spotIcon(WidgetSlot slot, const QColor& color) {
    // Every widget's row has a menu of every spot, made with the editor: each
    // drawing is made once and kept in Qt's cache.
    const QString key = QStringLiteral("vexa.spotIcon.%1.%2")
                            .arg(QString::number(static_cast<int>(slot)), QString::number(color.rgba(), 16));
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) return QIcon(picture);
    picture = QPixmap(20, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.2));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 17, 13), 2, 2);
    const QRectF cell(3 + column(slot) * 14.0 / 3, 3 + row(slot) * 10.0 / 3, 14.0 / 3, 10.0 / 3);
    painter.fillRect(cell.adjusted(0, 0, 0.2, 0.2), color);
    painter.end();
    QPixmapCache::insert(key, picture);
    return QIcon(picture);
}

void SpotMenu::refresh() {
    const OverlayConfig& overlay = model_.overlay();
    const WidgetSlot slot = overlay.slot(kind_);
    // Faint while the widget is off: the spot is kept for when it is on again. The
    // icon is drawn faint rather than the button through an effect, whose offscreen
    // paints lay out the hidden menu too.
    QColor color = palette().color(QPalette::WindowText);
    if (!overlay.contains(kind_)) color.setAlphaF(0.35F);
    setIcon(spotIcon(slot, color));
    setToolTip(OverlayText::spotHelp(kind_, slot));
    setAccessibleName(OverlayText::text(title(kind_)) + QStringLiteral(" spot"));
    for (QAction* action : menu()->actions())
        action->setChecked(action->data().toInt() == static_cast<int>(slot));
}

} // namespace vexa::app
