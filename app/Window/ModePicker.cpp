/*
 * Sets the toolbar control's object name, accessible name and fixed width; everything else comes
 * from SegmentedControl.
 */
#include "app/Window/ModePicker.h"

namespace vexa::app {

ModePicker::ModePicker(const QStringList& titles, QWidget* parent) : SegmentedControl(titles, parent) {
    setObjectName(QStringLiteral("modePicker"));
    setAccessibleName(tr("Mode"));
    setFixedWidth(430);
}

} // namespace vexa::app
