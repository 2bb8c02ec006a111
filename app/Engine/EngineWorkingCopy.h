#pragma once

#include "Core/UUID.h"
#include "Engine/EngineAnalysis.h"
#include "Engine/EngineProfile.h"
#include "Engine/EngineTuning.h"
#include "app/Engine/EngineTuningEdits.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

namespace vexa::app {

class AppModel;
class RideItem;

// What the Engine tab edits: a copy of the reading's bike and tuning. It is
// taken from the reading again only for another ride, a reading that appears
// or goes, or a reading made with another bike. 0.15 s after the last edit the
// ride is re-tracked from its cached evidence, once that evidence is at hand.
// The re-tune is the engine work's, not the copy's: an edit still waiting when
// the copy goes is sent at once and runs to its end; only a newer edit of the
// same ride drops it.
class EngineWorkingCopy : public QObject {
    Q_OBJECT

  public:
    EngineWorkingCopy(AppModel& model, RideItem& item, QObject* parent = nullptr);
    ~EngineWorkingCopy() override;

    RideItem* item() const { return item_; }
    const std::optional<EngineProfile>& profile() const { return profile_; }
    const EngineTuning& tuning() const { return tuning_; }
    // The ride's evidence is at hand: edits re-tune.
    bool isReady() const { return ready_; }
    // A re-tune this copy asked for is running.
    bool isWorking() const { return working_ > 0; }
    // An edit waits for the 0.15 s pause.
    bool applyPending() const { return applyTimer_.isActive(); }

    void setProfile(std::optional<EngineProfile> profile);
    void setTuning(EngineTuning tuning);
    // One end of the RPM range; false when the value was refused and the range kept.
    bool setRange(EngineTuningEdits::RangeEnd end, double rpm);
    // What a full list of hidden lines left out, in words, or nothing.
    QString setHidden(double rpmPerMps, bool hidden);
    // The five settings and the bike's saved RPM range back.
    void restoreDefaults();
    // The fixes: a pin at a time, a span between the ride's In and Out. Each
    // gives what a full list left out, in words, or nothing.
    QString addPin(double time, double rpm);
    QString addSpan(std::optional<int64_t> gear);
    void remove(const UUID& id);

  signals:
    // The copy, its readiness or its running re-tune changed.
    void changed();

  private:
    struct LoadKey {
        UUID ride;
        std::optional<UUID> bike;
        bool operator==(const LoadKey&) const = default;
    };
    LoadKey loadKey() const;
    void followReading();
    void load();
    void editsChanged();
    // Waits 0.15 s before a re-tune when the copy differs from the reading.
    void scheduleApply();
    void apply();

    AppModel& model_;
    QPointer<RideItem> item_;
    std::optional<EngineProfile> profile_;
    EngineTuning tuning_;
    bool ready_ = false;
    int working_ = 0;
    std::optional<LoadKey> loaded_;
    std::shared_ptr<const EngineAnalysis> seen_; // the reading the copy last followed
    uint64_t loads_ = 0;
    QTimer applyTimer_;
};

} // namespace vexa::app
