/*
 * Takes a widget off the screen now and leaves its deletion to the event loop.
 */
#include "app/Style/MadeInView.h"

namespace vexa::app {

void letGoLater(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace vexa::app
