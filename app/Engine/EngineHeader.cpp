/*
 * Provides two sections of the engine panel: one offers the analysis of a ride whose sound has not
 * been read, the other heads a finished reading with its bike, summary and progress. Both take the
 * ride from the shared EngineWorkingCopy and build their widgets once in the constructor. Model
 * and ride signals then lead to refresh(), which takes the current state afresh and shows or hides
 * the progress parts to match. Their analyze buttons share one helper that passes the ride to the
 * model.
 */
#include "app/Engine/EngineHeader.h"

#include "Engine/EngineAnalysis.h"
#include "app/Core/AppModel.h"
#include "app/Core/RideItem.h"
#include "app/Engine/EnginePanelTexts.h"
#include "app/Engine/EngineWorkingCopy.h"
#include "app/Style/InspectStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vexa::app {
namespace {

// QProgressBar counts in whole numbers, so fractions are shown in thousandths.
constexpr int progressSteps = 1000;

int progressValue(double fraction) {
    // Clamping keeps the value within the bar's range: 0.4567 gives 457, and 1.2 gives 1000.
    return int(std::lround(std::clamp(fraction, 0.0, 1.0) * progressSteps));
}

QProgressBar* thinBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, progressSteps);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    return bar;
}

QPushButton* analyzeButton(const QString& text, AppModel& model, EngineWorkingCopy& copy, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // The ride is asked for at click time, and without one the click does nothing. Model and copy
    // are captured by reference, so both must live as long as the button can be clicked; having
    // the parent as context ends the connection with it.
    QObject::connect(button, &QPushButton::clicked, parent, [&model, &copy] {
        if (RideItem* item = copy.item()) model.askToAnalyzeEngine({item});
    });
    return button;
}

} // namespace

EngineNotRead::EngineNotRead(AppModel& model, EngineWorkingCopy& copy, QWidget* parent)
    : EngineSection(model, copy, parent) {
    auto* column = EngineLook::stack(this, 10);
    auto* title = EngineLook::headline(this);
    title->setText(tr("Engine sound not analyzed"));
    column->addWidget(title);
    auto* about = EngineLook::secondaryText(this, 1.0, true);
    about->setText(
        tr("Reads RPM from the exhaust's pitch, and with GPS speed works out the gear. Takes a few "
           "seconds, then shows as lanes under the filmstrip."));
    column->addWidget(about);
    analyze_ = analyzeButton(tr("Analyze Engine Sound…"), model, copy, this);
    analyze_->setObjectName(QStringLiteral("analyzeEngine"));
    column->addWidget(analyze_, 0, Qt::AlignLeft);
    // Bar and label share one container, so refresh() shows or hides them with a single call.
    queued_ = new QWidget(this);
    auto* queued = EngineLook::stack(queued_, 2);
    queuedBar_ = thinBar(queued_);
    auto* label = new QLabel(tr("Reading engine sound…"), queued_);
    label->setFont(InspectStyle::captionFont(label));
    queued->addWidget(queuedBar_);
    queued->addWidget(label);
    column->addWidget(queued_);
    connect(&model, &AppModel::engineJobsChanged, this, &EngineNotRead::refresh);
}

void EngineNotRead::refresh() {
    const RideItem* item = copy().item();
    if (!item) return;
    const auto& jobs = model().engineJobs();
    // Jobs are matched by ride id, so work on other rides leaves this section alone. While this
    // ride has a job, the button is disabled, which keeps the same ride from being asked for twice
    // here, and the bar follows the job: a progress of 0.25 sets it to 250.
    const auto job =
        std::find_if(jobs.begin(), jobs.end(), [&](const EngineJob& job) { return job.id == item->id(); });
    analyze_->setEnabled(job == jobs.end());
    queued_->setVisible(job != jobs.end());
    if (job != jobs.end()) queuedBar_->setValue(progressValue(job->progress));
}

EngineHeader::EngineHeader(AppModel& model, EngineWorkingCopy& copy, QWidget* parent)
    : EngineSection(model, copy, parent) {
    auto* column = EngineLook::stack(this, 6);
    auto* row = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    bikeName_ = EngineLook::headline(this);
    bikeName_->setObjectName(QStringLiteral("bikeName"));
    bikeName_->setWordWrap(true);
    // The panel's width decides where the name's lines end, never a long unbroken word in it.
    bikeName_->setSizePolicy(QSizePolicy::Ignored, bikeName_->sizePolicy().verticalPolicy());
    engineText_ = EngineLook::secondaryText(this, 0.85, true);
    names->addWidget(bikeName_);
    names->addWidget(engineText_);
    row->addLayout(names, 1);
    auto* again = analyzeButton(tr("Analyze Again…"), model, copy, this);
    again->setObjectName(QStringLiteral("analyzeAgain"));
    again->setToolTip(tr("Read the sound again, for another bike or after changing its engine settings"));
    row->addWidget(again, 0, Qt::AlignTop);
    column->addLayout(row);
    summary_ = EngineLook::secondaryText(this, 0.85, true);
    summary_->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary_);

    evidence_ = new QWidget(this);
    auto* evidence = EngineLook::stack(evidence_, 2);
    evidenceBar_ = thinBar(evidence_);
    evidenceText_ = new QLabel(evidence_);
    evidenceText_->setObjectName(QStringLiteral("evidenceProgress"));
    evidenceText_->setFont(InspectStyle::captionFont(evidenceText_));
    evidenceText_->setWordWrap(true);
    evidence->addWidget(evidenceBar_);
    evidence->addWidget(evidenceText_);
    column->addWidget(evidence_);
    spinner_ = new QProgressBar(this);
    spinner_->setObjectName(QStringLiteral("retuning"));
    // An empty range turns the bar into a busy indicator, suited to work whose progress is not
    // known.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 6);
    column->addWidget(spinner_);
    connect(&model, &AppModel::evidenceLoadingChanged, this, &EngineHeader::refresh);
    // This follows the ride the working copy holds at construction; the connection ends when
    // either the ride or this header is destroyed.
    if (RideItem* item = copy.item())
        connect(item, &RideItem::engineSummaryChanged, this, &EngineHeader::refresh);
}

void EngineHeader::refresh() {
    const RideItem* item = copy().item();
    // Without a ride or a reading the widgets keep what they showed last. Past this check the
    // reading can be dereferenced.
    if (!item || !item->engine()) return;
    const EngineAnalysis& reading = *item->engine();
    bikeName_->setText(QString::fromStdString(reading.profile.name));
    engineText_->setText(QString::fromStdString(reading.profile.engineDescription()));
    // Going through every frame, the summary is worked out with the reading's
    // lanes off the main thread; until it arrives the earlier one stays.
    if (const auto& summary = item->engineSummary()) summary_->setText(EnginePanelTexts::summary(*summary));
    const auto& loading = model().evidenceLoading();
    // The model reports a single evidence load, which may belong to another ride, so the bar
    // appears only when the ids match.
    const bool reads = loading && loading->id == item->id();
    evidence_->setVisible(reads);
    if (reads) {
        evidenceBar_->setValue(progressValue(loading->progress));
        evidenceText_->setText(EnginePanelTexts::evidenceProgress(std::clamp(loading->progress, 0.0, 1.0)));
    }
    // The spinner gives way to the evidence bar, so the two are never shown together, even when
    // the copy is working during a load.
    spinner_->setVisible(!reads && copy().isWorking());
}

} // namespace vexa::app
