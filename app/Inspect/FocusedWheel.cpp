/*
 * Redirects wheel events through one event filter on the application. For an unfocused slider,
 * spin box or combo box, the filter hands the event to the nearest enclosing scroll area and
 * swallows the original. With focus, or with no scroll area around it, the control gets the wheel
 * as usual.
 */
#include "app/Inspect/FocusedWheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>

namespace vexa::app {

namespace {

bool isValueControl(const QWidget* widget) {
    // A scroll bar is also a QAbstractSlider, but the wheel over it has to keep scrolling.
    return (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget)) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget);
}

QAbstractScrollArea* scrollAreaAround(QWidget* widget) {
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent)) return area;
        // Stops at the control's own window, so a dialog never scrolls the panel that opened it.
        if (parent->isWindow()) break;
    }
    return nullptr;
}

class FocusedWheel : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !isValueControl(widget)) return false;
        // The wheel would focus these controls before they see it; a click or Tab still does.
        if (event->type() == QEvent::Polish && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        if (event->type() != QEvent::Wheel || widget->hasFocus()) return false;
        if (QAbstractScrollArea* area = scrollAreaAround(widget)) {
            // The viewport is where a scroll area takes its wheel events. This send passes through
            // the filter again, which lets it by because a viewport is not a value control.
            QCoreApplication::sendEvent(area->viewport(), event);
            return true;
        }
        return false;
    }
};

} // namespace

void installFocusedWheel(QApplication& application) {
    const QString name = QStringLiteral("focusedWheel");
    // Looked up by object name, since the class has no Q_OBJECT for findChild to tell it by.
    if (application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* filter = new FocusedWheel(&application);
    filter->setObjectName(name);
    application.installEventFilter(filter);
}

} // namespace vexa::app
