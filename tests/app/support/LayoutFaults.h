#pragma once

#include <QPalette>
#include <QString>
#include <vector>

class QWidget;

namespace vexa::app::test {

// One control a user cannot see or read whole: where it is (its object name,
// or its class and text under the nearest named parent), what is wrong and by
// how many pixels.
struct LayoutFault {
    QString control;
    QString fault;
    int pixels = 0;
    QString describe() const;
};

// The faults of every visible control (button, field, slider, combo box,
// label with text, tab bar, chart, capsule, any widget the app draws itself)
// in `window`: partly outside the visible area of its scroll area or window (a
// scroll area's horizontal scrolling hides, its vertical scrolling does not),
// overlapping another control, narrower than its minimum size, a slider or
// chart shorter than it asks for, or text cut without an ellipsis (a tab that
// does not fit its bar counts as cut) or shortened to fewer than four
// characters. The text as drawn, run by run, must not be cut at a side nor a
// line of it sliced by its widget's box, and its ink must reach 4.5:1 against
// what a grab of the window shows behind it (but on a control that is off). A
// popup a control opened must stay inside the window. The window itself must
// fit `window`'s own size.
std::vector<LayoutFault> layoutFaults(QWidget* window);

// The look the editor always starts in, not Qt's light default, for the
// screens whose faults are measured: made before any of their widgets, as a
// palette reaches only widgets made after it. The palette of before comes back
// at the end.
struct DarkLook {
    DarkLook();
    ~DarkLook();
    DarkLook(const DarkLook&) = delete;
    DarkLook& operator=(const DarkLook&) = delete;

  private:
    QPalette before_;
};

} // namespace vexa::app::test
