/*
 * Draws a resting scroll bar from a pixmap shared through QPixmapCache, so bars that look alike
 * are rendered by the style once while the picture stays cached. A pressed or hovered bar bypasses
 * the cache. The key has to name whatever changes the drawing, or a bar would show another's
 * picture.
 */
#include "app/Style/KeptScrollBar.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOptionSlider>

namespace vexa::app {

KeptScrollBar::KeptScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

void KeptScrollBar::paintEvent(QPaintEvent* event) {
    if (isSliderDown() || underMouse()) {
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    // Each bar's palette is its own object, so its colours name it, not its cache key.
    QString colours;
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        colours += QString::number(palette().color(static_cast<QPalette::ColorRole>(role)).rgba(), 16) + u' ';
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("vexa-scroll-bar %1x%2@%3 %4 %5-%6 %7 %8 %9 %10 ")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(orientation())
                            .arg(option.minimum)
                            .arg(option.maximum)
                            .arg(option.pageStep)
                            .arg(option.sliderPosition)
                            .arg(static_cast<int>(option.state))
                            .arg(style()->name()) +
                        colours;
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        // The pixmap is sized in device pixels: a 10 by 200 bar at a ratio of 2 gets 20 by 400,
        // while painting keeps the widget's coordinates.
        picture = QPixmap(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        // Painting has to end before the pixmap is shared with the cache. An evicted picture is
        // simply drawn again.
        painter.end();
        QPixmapCache::insert(key, picture);
    }
    QPainter(this).drawPixmap(0, 0, picture);
}

} // namespace vexa::app
