#pragma once

#include "Core/UUID.h"
#include "Engine/EngineProfile.h"
#include "Engine/EngineTuning.h"
#include "app/Engine/PinEditor.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <stop_token>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace vexa::app {

class AppModel;
class GearChart;
class RideItem;

// The Engine tab of the Edit inspector. Without a reading it offers one; with
// a reading it shows the bike, how much was heard, the gear lines and chart,
// the reading settings and the hand fixes. Every control edits a working copy
// of the reading's bike and tuning; 0.15 s after the last edit the ride is
// re-tracked from its cached evidence. Controls wait until that evidence is at hand.
class EnginePanel : public QWidget {
    Q_OBJECT

  public:
    EnginePanel(AppModel& model, RideItem& item, std::function<double()> playhead, QWidget* parent = nullptr);
    ~EnginePanel() override;

    // The working copy.
    const std::optional<EngineProfile>& profile() const { return profile_; }
    const EngineTuning& tuning() const { return tuning_; }
    void setProfile(std::optional<EngineProfile> profile);
    void setTuning(EngineTuning tuning);
    // The ride's evidence is at hand: controls work and edits re-tune.
    bool isReady() const { return ready_; }
    // A re-tune this panel started is running.
    bool isWorking() const { return working_ > 0; }
    // Edits wait for the 0.15 s pause before they re-tune.
    bool applyPending() const { return applyTimer_.isActive(); }

    // The fixes. A pin goes at the playhead of the moment.
    void addPin(double rpm);
    void addSpan(std::optional<int64_t> gear);
    void remove(const UUID& id);
    // Opens the pin editor at the playhead.
    void openPinEditor();
    PinEditor* pinEditor() const { return pinEditor_; }
    QToolButton& inOutButton() const { return *inOut_; }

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
    void apply();

    QWidget* buildNotRead();
    QWidget* buildHeader();
    QWidget* buildLines();
    QWidget* buildSettings();
    QWidget* buildFixes();
    void fillInOutMenu();
    QSlider* slider(const QString& name, const QString& left, const QString& right, const QString& help,
                    double EngineTuning::*field, QVBoxLayout* column);
    void readRange(QLineEdit* field, bool idle);

    void refresh();
    void refreshNotRead();
    void refreshHeader();
    void refreshLines();
    void refreshSettings();
    void refreshFixes();

    AppModel& model_;
    QPointer<RideItem> item_;
    std::function<double()> playhead_;

    std::optional<EngineProfile> profile_;
    EngineTuning tuning_;
    bool ready_ = false;
    int working_ = 0;
    std::optional<LoadKey> loaded_;
    uint64_t loads_ = 0;
    QTimer applyTimer_;
    std::stop_source applyStop_;

    QWidget* notRead_;
    QPushButton* analyze_;
    QWidget* queued_;
    QProgressBar* queuedBar_;

    QWidget* reading_;
    QLabel* bikeName_;
    QLabel* engineText_;
    QLabel* summary_;
    QWidget* evidence_;
    QProgressBar* evidenceBar_;
    QLabel* evidenceText_;
    QProgressBar* spinner_;

    QLabel* linesNote_;
    GearChart* chart_;
    QVBoxLayout* lineRows_;
    QLabel* linesFooter_;

    QWidget* settings_;
    QWidget* range_;
    QLineEdit* idle_;
    QLineEdit* max_;
    QSlider* smoothing_;
    QSlider* gearTrust_;
    QSlider* readings_;
    QCheckBox* fill_;
    QCheckBox* talking_;
    QPushButton* restore_;

    QWidget* fixes_;
    QToolButton* inOut_;
    QLabel* fixesHelp_;
    QVBoxLayout* fixRows_;
    QPointer<PinEditor> pinEditor_;
};

} // namespace vexa::app
