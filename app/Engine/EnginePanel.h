#pragma once

#include "Core/UUID.h"
#include "Engine/EngineProfile.h"
#include "Engine/EngineTuning.h"
#include "app/Engine/EngineWorkingCopy.h"
#include "app/Engine/PinEditor.h"

#include <QWidget>
#include <functional>
#include <optional>

class QToolButton;

namespace vexa::app {

class AppModel;
class EngineHeader;
class EngineNotRead;
class EngineSection;
class FixesSection;
class RideItem;

// The Engine tab of the Edit inspector. Without a reading it offers one; with
// a reading it shows the bike, how much was heard, the gear lines and chart,
// the reading settings and the hand fixes, each a section over one working
// copy of the reading's bike and tuning (which re-tunes the ride).
class EnginePanel : public QWidget {
    Q_OBJECT

  public:
    EnginePanel(AppModel& model, RideItem& item, std::function<double()> playhead, QWidget* parent = nullptr);

    EngineWorkingCopy& workingCopy() const { return *copy_; }
    // The working copy.
    const std::optional<EngineProfile>& profile() const { return copy_->profile(); }
    const EngineTuning& tuning() const { return copy_->tuning(); }
    void setProfile(std::optional<EngineProfile> profile) { copy_->setProfile(std::move(profile)); }
    void setTuning(EngineTuning tuning) { copy_->setTuning(std::move(tuning)); }
    bool isReady() const { return copy_->isReady(); }
    bool isWorking() const { return copy_->isWorking(); }
    bool applyPending() const { return copy_->applyPending(); }

    // The fixes. A pin goes at the playhead of the moment.
    void addPin(double rpm);
    void addSpan(std::optional<int64_t> gear);
    void remove(const UUID& id) { copy_->remove(id); }
    void openPinEditor();
    PinEditor* pinEditor() const;
    QToolButton& inOutButton() const;

  private:
    void refresh();

    EngineWorkingCopy* copy_;
    EngineNotRead* notRead_;
    QWidget* reading_;
    std::vector<EngineSection*> sections_;
    FixesSection* fixes_;
};

} // namespace vexa::app
