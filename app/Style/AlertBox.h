#pragma once

#include <QMessageBox>

namespace vexa::app {

// A window-modal alert: the heading in bold (also its title, for desktops that
// show one), the plain-text message under it, closed and deleted by any button.
QMessageBox* makeAlert(QMessageBox::Icon icon, const QString& heading, const QString& message,
                       QWidget* parent);

// Changes an alert's heading and message; the message keeps a reading width
// instead of wrapping to the heading's.
void setAlertText(QMessageBox& alert, const QString& heading, const QString& message);

} // namespace vexa::app
