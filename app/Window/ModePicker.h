#pragma once

#include "app/Style/SegmentedControl.h"

namespace vexa::app {

// The segmented control of the toolbar that picks the workspace: one segment
// per mode, 430 pixels wide.
class ModePicker : public SegmentedControl {
    Q_OBJECT
  public:
    explicit ModePicker(const QStringList& titles, QWidget* parent = nullptr);
};

} // namespace vexa::app
