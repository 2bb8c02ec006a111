#pragma once

#include "Core/UUID.h"
#include "Engine/EngineTuning.h"
#include "app/Engine/EnginePanelTexts.h"
#include "app/Engine/EngineSection.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;

namespace vexa::app {

class PinEditor;
class WrappedItemsArea;

// "Fixes": a pin of the RPM at the playhead, a no-engine or known-gear span
// between In and Out, and the list of both with a remove button each: ten
// rows tall, scrolling to the rest, each row made as it comes into view.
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
    QWidget* makeRow(const EnginePanelTexts::FixRow& fix, QWidget* parent);

    std::function<double()> playhead_;
    QPushButton* pin_;
    QToolButton* inOut_;
    QLabel* help_;
    QLabel* limit_;
    struct ShownFixes {
        std::vector<EngineTuning::Pin> pins;
        std::vector<EngineTuning::Span> spans;
        bool gearsNamed = false;
        bool operator==(const ShownFixes&) const = default;
    };
    std::optional<ShownFixes> shown_;
    WrappedItemsArea* rows_;
    int rowHeight_ = 0; // measured on the first row
    QPointer<PinEditor> pinEditor_;
};

} // namespace vexa::app
