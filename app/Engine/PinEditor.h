#pragma once

#include <QFrame>
#include <functional>

class QLineEdit;
class QPushButton;

namespace vexa::app {

// The popup of "RPM Here Is…": the RPM at the playhead, typed in the user's
// locale; "Pin" (Return) hands it on and closes, only for a usable RPM of at
// least 300. A click outside or "Cancel" closes it without a pin.
class PinEditor : public QFrame {
    Q_OBJECT

  public:
    PinEditor(double playhead, double rpm, std::function<void(double rpm)> pin, QWidget* parent);

    // Opens it under `anchor`; it deletes itself once closed.
    void popUp(QWidget* anchor);

    QLineEdit& field() const { return *field_; }
    QPushButton& pinButton() const { return *pin_; }

  private:
    void commit();

    std::function<void(double)> pinned_;
    QLineEdit* field_;
    QPushButton* pin_;
};

} // namespace vexa::app
