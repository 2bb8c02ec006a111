#include "app/Window/ModalActivation.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <algorithm>

namespace vexa::app {

namespace {

bool isOpenModal(const QDialog* dialog) {
    return dialog->isVisible() && dialog->windowModality() != Qt::NonModal;
}

// The open window-modal dialog over `window` that no other dialog blocks in turn.
QDialog* blockingDialog(const QWidget& window) {
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (!isOpenModal(dialog)) continue;
        const QList<QDialog*> over = dialog->findChildren<QDialog*>();
        if (std::none_of(over.begin(), over.end(), isOpenModal)) return dialog;
    }
    return nullptr;
}

class ModalActivation : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window before the event: a task's reply reaches this filter before its
        // receiver takes it over from the worker that made it.
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || event->type() != QEvent::WindowActivate) return false;
        if (QDialog* dialog = blockingDialog(*window)) {
            // After the activation under way has settled.
            QMetaObject::invokeMethod(
                dialog,
                [dialog = QPointer<QDialog>(dialog)] {
                    if (dialog && isOpenModal(dialog)) dialog->activateWindow();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

void installModalActivation(QApplication& application) {
    const QString name = QStringLiteral("modalActivation");
    if (application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* filter = new ModalActivation(&application);
    filter->setObjectName(name);
    application.installEventFilter(filter);
}

} // namespace vexa::app
