#pragma once

class QApplication;

namespace vexa::app {

// A window that an open alert or sheet blocks passes its activation on to
// that dialog: the desktop hands focus to the window clicked or returned to,
// and a blocked window drops every key, so Return and Escape would reach
// nothing until the dialog is clicked. Installing twice is installing once.
void installModalActivation(QApplication& application);

} // namespace vexa::app
