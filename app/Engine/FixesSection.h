#pragma once

#include "Core/UUID.h"
#include "app/Engine/EngineSection.h"

#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vexa::app {

class PinEditor;

// "Fixes": a pin of the RPM at the playhead, a no-engine or known-gear span
// between In and Out, and the list of both with a remove button each.
class FixesSection : public EngineSection {
    Q_OBJECT

  public:
    FixesSection(AppModel& model, EngineWorkingCopy& copy, std::function<double()> playhead,
                 QWidget* parent = nullptr);
    void refresh() override;

    // A pin goes at the playhead of the moment.
    void addPin(double rpm);
    void addSpan(std::optional<int64_t> gear);
    // Opens the pin editor at the playhead.
    void openPinEditor();
    PinEditor* pinEditor() const { return pinEditor_; }
    QToolButton& inOutButton() const { return *inOut_; }
    // What the last pin or span a full list refused, in words; hidden when none.
    QLabel& limitNote() const { return *limit_; }

  private:
    void fillInOutMenu();

    std::function<double()> playhead_;
    QPushButton* pin_;
    QToolButton* inOut_;
    QLabel* help_;
    QLabel* limit_;
    QVBoxLayout* rows_;
    QPointer<PinEditor> pinEditor_;
};

} // namespace vexa::app
