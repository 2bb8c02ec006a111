#include "app/Engine/EnginePanel.h"

#include "Core/TimeFormat.h"
#include "Engine/EngineAnalysis.h"
#include "app/Core/AppModel.h"
#include "app/Core/RideItem.h"
#include "app/Engine/EnginePanelTexts.h"
#include "app/Engine/EngineTuningEdits.h"
#include "app/Engine/GearChart.h"
#include "app/Engine/PinEditor.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vexa::app {
namespace {

constexpr int sliderSteps = 1000;

QVBoxLayout* stack(QWidget* widget, int spacing) {
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QLabel* secondaryText(QWidget* parent, double scale) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    InspectStyle::setTextColor(label, InspectStyle::secondaryColor(parent));
    return label;
}

QLabel* headline(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// Clears a rebuilt list; a row may hold the sender of the click that rebuilt
// it, so it goes later, hidden and nameless meanwhile.
void clearRows(QVBoxLayout* rows) {
    while (QLayoutItem* row = rows->takeAt(0)) {
        if (QWidget* widget = row->widget()) {
            widget->hide();
            for (QObject* part : widget->findChildren<QObject*>())
                part->setObjectName(QString());
            widget->deleteLater();
        }
        delete row;
    }
}

} // namespace

EnginePanel::EnginePanel(AppModel& model, RideItem& item, std::function<double()> playhead, QWidget* parent)
    : QWidget(parent), model_(model), item_(&item), playhead_(std::move(playhead)) {
    setObjectName(QStringLiteral("enginePanel"));
    applyTimer_.setSingleShot(true);
    applyTimer_.setInterval(150);
    connect(&applyTimer_, &QTimer::timeout, this, &EnginePanel::apply);

    QVBoxLayout* column = InspectStyle::scrollingColumn(this);
    column->setSpacing(16);
    notRead_ = buildNotRead();
    column->addWidget(notRead_);
    reading_ = new QWidget(this);
    auto* sections = stack(reading_, 16);
    sections->addWidget(buildHeader());
    sections->addWidget(buildLines());
    sections->addWidget(buildSettings());
    sections->addWidget(buildFixes());
    column->addWidget(reading_);
    column->addStretch(1);

    connect(&item, &RideItem::engineChanged, this, &EnginePanel::followReading);
    connect(&item, &RideItem::clipStartChanged, this, &EnginePanel::refreshFixes);
    connect(&item, &RideItem::clipEndChanged, this, &EnginePanel::refreshFixes);
    connect(&model, &AppModel::engineJobsChanged, this, &EnginePanel::refreshNotRead);
    connect(&model, &AppModel::evidenceLoadingChanged, this, &EnginePanel::refreshHeader);
    connect(&model, &AppModel::overlayChanged, this, &EnginePanel::refreshLines);
    followReading();
}

EnginePanel::~EnginePanel() {
    // A re-tune of a panel that is gone changes nothing.
    applyStop_.request_stop();
}

EnginePanel::LoadKey EnginePanel::loadKey() const {
    const auto& reading = item_->engine();
    return {item_->id(), reading ? std::optional(reading->profile.id) : std::nullopt};
}

void EnginePanel::followReading() {
    if (!item_) return;
    if (loaded_ != loadKey()) load();
    refresh();
}

void EnginePanel::load() {
    loaded_ = loadKey();
    const auto& reading = item_->engine();
    ready_ = false;
    profile_ = reading ? std::optional(reading->profile) : std::nullopt;
    tuning_ = reading ? reading->tuning : EngineTuning();
    const uint64_t load = ++loads_;
    editsChanged();
    if (!profile_) return;
    // Asked once the change that brought the reading has ended: a finished
    // reading caches its evidence right after it lands on the ride.
    QTimer::singleShot(0, this, [this, load] {
        if (!item_ || load != loads_ || !profile_) return;
        QPointer<EnginePanel> self(this);
        model_.evidence(*item_, *profile_, [self, load](std::shared_ptr<const EngineEvidence>) {
            if (!self || !self->item_ || load != self->loads_) return;
            const auto& cached = self->model_.engineEvidence();
            self->ready_ = cached && cached->id == self->item_->id();
            self->editsChanged();
            self->refresh();
        });
    });
}

void EnginePanel::setProfile(std::optional<EngineProfile> profile) {
    if (profile == profile_) return;
    profile_ = std::move(profile);
    editsChanged();
    refresh();
}

void EnginePanel::setTuning(EngineTuning tuning) {
    if (tuning == tuning_) return;
    tuning_ = std::move(tuning);
    editsChanged();
    refresh();
}

void EnginePanel::editsChanged() {
    // A newer edit replaces the wait and drops a re-tune still under way.
    applyTimer_.stop();
    applyStop_.request_stop();
    applyStop_ = std::stop_source();
    const auto& reading = item_ ? item_->engine() : nullptr;
    if (!ready_ || !profile_ || !reading) return;
    if (*profile_ == reading->profile && tuning_ == reading->tuning) return;
    applyTimer_.start();
}

void EnginePanel::apply() {
    if (!item_ || !profile_) return;
    ++working_;
    refreshHeader();
    QPointer<EnginePanel> self(this);
    model_.retune(*item_, *profile_, tuning_, applyStop_.get_token(), [self] {
        if (!self) return;
        --self->working_;
        self->refreshHeader();
    });
}

QWidget* EnginePanel::buildNotRead() {
    auto* section = new QWidget(this);
    auto* column = stack(section, 10);
    auto* title = headline(section);
    title->setText(tr("Engine sound not analyzed"));
    column->addWidget(title);
    auto* about = secondaryText(section, 1.0);
    about->setWordWrap(true);
    about->setText(
        tr("Reads RPM from the exhaust's pitch, and with GPS speed works out the gear. Takes a few "
           "seconds, then shows as lanes under the filmstrip."));
    column->addWidget(about);
    analyze_ = new QPushButton(tr("Analyze Engine Sound…"), section);
    analyze_->setObjectName(QStringLiteral("analyzeEngine"));
    connect(analyze_, &QPushButton::clicked, this, [this] {
        if (item_) model_.askToAnalyzeEngine({item_.data()});
    });
    column->addWidget(analyze_, 0, Qt::AlignLeft);
    queued_ = new QWidget(section);
    auto* queued = stack(queued_, 2);
    queuedBar_ = new QProgressBar(queued_);
    queuedBar_->setRange(0, sliderSteps);
    queuedBar_->setTextVisible(false);
    queuedBar_->setFixedHeight(6);
    auto* label = new QLabel(tr("Reading engine sound…"), queued_);
    label->setFont(InspectStyle::captionFont(label));
    queued->addWidget(queuedBar_);
    queued->addWidget(label);
    column->addWidget(queued_);
    return section;
}

QWidget* EnginePanel::buildHeader() {
    auto* section = new QWidget(this);
    auto* column = stack(section, 6);
    auto* row = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    bikeName_ = headline(section);
    bikeName_->setObjectName(QStringLiteral("bikeName"));
    engineText_ = secondaryText(section, 0.85);
    names->addWidget(bikeName_);
    names->addWidget(engineText_);
    row->addLayout(names, 1);
    auto* again = new QPushButton(tr("Analyze Again…"), section);
    again->setObjectName(QStringLiteral("analyzeAgain"));
    again->setToolTip(tr("Read the sound again, for another bike or after changing its engine settings"));
    connect(again, &QPushButton::clicked, this, [this] {
        if (item_) model_.askToAnalyzeEngine({item_.data()});
    });
    row->addWidget(again, 0, Qt::AlignTop);
    column->addLayout(row);
    summary_ = secondaryText(section, 0.85);
    summary_->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary_);

    evidence_ = new QWidget(section);
    auto* evidence = stack(evidence_, 2);
    evidenceBar_ = new QProgressBar(evidence_);
    evidenceBar_->setRange(0, sliderSteps);
    evidenceBar_->setTextVisible(false);
    evidenceBar_->setFixedHeight(6);
    evidenceText_ = new QLabel(evidence_);
    evidenceText_->setObjectName(QStringLiteral("evidenceProgress"));
    evidenceText_->setFont(InspectStyle::captionFont(evidenceText_));
    evidence->addWidget(evidenceBar_);
    evidence->addWidget(evidenceText_);
    column->addWidget(evidence_);
    spinner_ = new QProgressBar(section);
    spinner_->setObjectName(QStringLiteral("retuning"));
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 6);
    column->addWidget(spinner_);
    return section;
}

QWidget* EnginePanel::buildLines() {
    auto* section = new QWidget(this);
    auto* column = stack(section, 6);
    column->addWidget(InspectStyle::heading(tr("Gears"), section));
    linesNote_ = secondaryText(section, 0.85);
    linesNote_->setWordWrap(true);
    column->addWidget(linesNote_);
    chart_ = new GearChart(section);
    column->addWidget(chart_);
    lineRows_ = new QVBoxLayout;
    lineRows_->setSpacing(2);
    column->addLayout(lineRows_);
    linesFooter_ = secondaryText(section, 0.75);
    linesFooter_->setWordWrap(true);
    column->addWidget(linesFooter_);
    return section;
}

QSlider* EnginePanel::slider(const QString& name, const QString& left, const QString& right,
                             const QString& help, double EngineTuning::*field, QVBoxLayout* column) {
    auto* box = new QWidget(settings_);
    box->setToolTip(help);
    auto* boxColumn = stack(box, 2);
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(name);
    slider->setRange(0, sliderSteps);
    slider->setPageStep(sliderSteps / 10);
    connect(slider, &QSlider::valueChanged, this, [this, field](int value) {
        EngineTuning tuning = tuning_;
        tuning.*field = double(value) / sliderSteps;
        setTuning(std::move(tuning));
    });
    boxColumn->addWidget(slider);
    auto* ends = new QHBoxLayout;
    auto* leftLabel = secondaryText(box, 0.75);
    leftLabel->setText(left);
    auto* rightLabel = secondaryText(box, 0.75);
    rightLabel->setText(right);
    ends->addWidget(leftLabel);
    ends->addStretch(1);
    ends->addWidget(rightLabel);
    boxColumn->addLayout(ends);
    column->addWidget(box);
    return slider;
}

QWidget* EnginePanel::buildSettings() {
    settings_ = new QWidget(this);
    auto* column = stack(settings_, 10);
    column->addWidget(InspectStyle::heading(tr("Reading"), settings_));

    range_ = new QWidget(settings_);
    auto* range = new QHBoxLayout(range_);
    range->setContentsMargins(0, 0, 0, 0);
    range->setSpacing(4);
    auto* rangeLabel = new QLabel(tr("RPM range"), range_);
    rangeLabel->setFont(InspectStyle::captionFont(rangeLabel));
    range->addWidget(rangeLabel);
    range->addStretch(1);
    idle_ = new QLineEdit(range_);
    idle_->setObjectName(QStringLiteral("idleRPM"));
    idle_->setAccessibleName(tr("Idle"));
    idle_->setPlaceholderText(tr("Idle"));
    idle_->setFixedWidth(56);
    max_ = new QLineEdit(range_);
    max_->setObjectName(QStringLiteral("maxRPM"));
    max_->setAccessibleName(tr("Max"));
    max_->setPlaceholderText(tr("Max"));
    max_->setFixedWidth(62);
    for (QLineEdit* field : {idle_, max_}) {
        field->setAlignment(Qt::AlignRight);
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { readRange(field, field == idle_); });
    }
    range->addWidget(idle_);
    range->addWidget(new QLabel(QStringLiteral("–"), range_));
    range->addWidget(max_);
    column->addWidget(range_);

    smoothing_ = slider(QStringLiteral("smoothing"), tr("Responsive"), tr("Smooth"),
                        tr("How quickly the RPM may change. Smooth rides over brief misreadings; responsive "
                           "follows fast blips."),
                        &EngineTuning::smoothing, column);
    gearTrust_ = slider(QStringLiteral("gearTrust"), tr("Sound"), tr("Gears"),
                        tr("When the sound and the gear lines disagree, which wins. Gears fixes readings at "
                           "double the real RPM."),
                        &EngineTuning::gearTrust, column);
    readings_ = slider(QStringLiteral("readings"), tr("Clearest"), tr("More readings"),
                       tr("How clearly the engine must be heard to count. More readings fills more of the "
                          "ride but trusts weaker sound."),
                       &EngineTuning::readings, column);

    fill_ = new QCheckBox(tr("Fill in from gear and speed where it's hard to hear"), settings_);
    fill_->setObjectName(QStringLiteral("fillFromGears"));
    connect(fill_, &QCheckBox::toggled, this, [this](bool on) {
        EngineTuning tuning = tuning_;
        tuning.fillFromGears = on;
        setTuning(std::move(tuning));
    });
    talking_ = new QCheckBox(tr("Leave out people talking"), settings_);
    talking_->setObjectName(QStringLiteral("leaveOutTalking"));
    connect(talking_, &QCheckBox::toggled, this, [this](bool on) {
        EngineTuning tuning = tuning_;
        tuning.leaveOutTalking = on;
        setTuning(std::move(tuning));
    });
    column->addWidget(fill_);
    column->addWidget(talking_);

    restore_ = new QPushButton(tr("Restore Defaults"), settings_);
    restore_->setObjectName(QStringLiteral("restoreDefaults"));
    connect(restore_, &QPushButton::clicked, this, [this] {
        const EngineTuning tuning = EngineTuningEdits::restoredSettings(tuning_);
        if (profile_) profile_ = EngineTuningEdits::restoredRange(*profile_, model_.bikeChoices());
        tuning_ = tuning;
        editsChanged();
        refresh();
    });
    column->addWidget(restore_, 0, Qt::AlignLeft);
    return settings_;
}

void EnginePanel::readRange(QLineEdit* field, bool idle) {
    if (!profile_) return;
    field->setModified(false);
    if (const auto typed = EnginePanelTexts::readNumber(field->text(), QLocale()))
        if (auto changed = EngineTuningEdits::withRange(
                *profile_, idle ? EngineTuningEdits::RangeEnd::idle : EngineTuningEdits::RangeEnd::max,
                *typed))
            return setProfile(std::move(changed));
    refreshSettings(); // the field shows the value kept
}

QWidget* EnginePanel::buildFixes() {
    fixes_ = new QWidget(this);
    auto* column = stack(fixes_, 8);
    column->addWidget(InspectStyle::heading(tr("Fixes"), fixes_));
    auto* row = new QHBoxLayout;
    auto* pin = new QPushButton(tr("RPM Here Is…"), fixes_);
    pin->setObjectName(QStringLiteral("rpmHere"));
    connect(pin, &QPushButton::clicked, this, &EnginePanel::openPinEditor);
    inOut_ = new QToolButton(fixes_);
    inOut_->setObjectName(QStringLiteral("inOut"));
    inOut_->setText(tr("In–Out"));
    inOut_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(inOut_);
    // Filled as it opens, so a choice never rebuilds the menu it came from.
    connect(menu, &QMenu::aboutToShow, this, &EnginePanel::fillInOutMenu);
    inOut_->setMenu(menu);
    row->addWidget(pin);
    row->addWidget(inOut_);
    row->addStretch(1);
    column->addLayout(row);
    fixesHelp_ = secondaryText(fixes_, 0.85);
    fixesHelp_->setWordWrap(true);
    fixesHelp_->setText(tr("Pin the RPM at the playhead where it's wrong (it follows through), or mark a "
                           "stretch between In and Out as no engine or a known gear."));
    column->addWidget(fixesHelp_);
    fixRows_ = new QVBoxLayout;
    fixRows_->setSpacing(2);
    column->addLayout(fixRows_);
    return fixes_;
}

void EnginePanel::openPinEditor() {
    if (!item_ || !ready_) return;
    const double playhead = playhead_();
    const auto& reading = item_->engine();
    const double rpm =
        EngineTuningEdits::pinDefault(reading ? reading->rpmAt(playhead) : std::nullopt, profile_);
    if (pinEditor_) pinEditor_->close();
    pinEditor_ = new PinEditor(
        playhead, rpm, [this](double rpm) { addPin(rpm); }, this);
    pinEditor_->popUp(findChild<QPushButton*>(QStringLiteral("rpmHere")));
}

void EnginePanel::addPin(double rpm) {
    if (!EngineTuningEdits::canPin(rpm)) return;
    EngineTuning tuning = tuning_;
    tuning.pins.push_back({UUID::random(), playhead_(), rpm});
    setTuning(std::move(tuning));
}

void EnginePanel::addSpan(std::optional<int64_t> gear) {
    if (!item_) return;
    EngineTuning tuning = tuning_;
    tuning.spans.push_back(EngineTuning::Span::make(item_->clipStart(), item_->clipEnd(), gear));
    setTuning(std::move(tuning));
}

void EnginePanel::remove(const UUID& id) {
    EngineTuning tuning = tuning_;
    std::erase_if(tuning.pins, [&](const EngineTuning::Pin& pin) { return pin.id == id; });
    std::erase_if(tuning.spans, [&](const EngineTuning::Span& span) { return span.id == id; });
    setTuning(std::move(tuning));
}

void EnginePanel::fillInOutMenu() {
    QMenu* menu = inOut_->menu();
    menu->clear();
    if (!item_ || !item_->engine()) return;
    const EngineAnalysis& reading = *item_->engine();
    menu->addAction(tr("No Engine In–Out"), this, [this] { addSpan(std::nullopt); });
    if (reading.hadSpeed() && !reading.lines.empty()) {
        menu->addSection(tr("Gear In–Out"));
        for (size_t i = 0; i < reading.lines.size(); ++i)
            menu->addAction(EnginePanelTexts::gearName(reading, i), this,
                            [this, gear = reading.gearNumber(int64_t(i))] { addSpan(gear); });
    }
}

void EnginePanel::refresh() {
    if (!item_) return;
    const bool read = item_->engine() != nullptr;
    notRead_->setVisible(!read);
    reading_->setVisible(read);
    refreshNotRead();
    if (!read) return;
    refreshHeader();
    refreshLines();
    refreshSettings();
    refreshFixes();
}

void EnginePanel::refreshNotRead() {
    if (!item_) return;
    const auto& jobs = model_.engineJobs();
    const auto job =
        std::find_if(jobs.begin(), jobs.end(), [&](const EngineJob& job) { return job.id == item_->id(); });
    analyze_->setEnabled(job == jobs.end());
    queued_->setVisible(job != jobs.end());
    if (job != jobs.end())
        queuedBar_->setValue(int(std::lround(std::clamp(job->progress, 0.0, 1.0) * sliderSteps)));
}

void EnginePanel::refreshHeader() {
    if (!item_ || !item_->engine()) return;
    const EngineAnalysis& reading = *item_->engine();
    bikeName_->setText(QString::fromStdString(reading.profile.name));
    engineText_->setText(QString::fromStdString(reading.profile.engineDescription()));
    summary_->setText(EnginePanelTexts::summary(reading.summary()));
    const auto& loading = model_.evidenceLoading();
    const bool reads = loading && loading->id == item_->id();
    evidence_->setVisible(reads);
    if (reads) {
        const double fraction = std::clamp(loading->progress, 0.0, 1.0);
        evidenceBar_->setValue(int(std::lround(fraction * sliderSteps)));
        evidenceText_->setText(EnginePanelTexts::evidenceProgress(fraction));
    }
    spinner_->setVisible(!reads && isWorking());
}

void EnginePanel::refreshLines() {
    if (!item_ || !item_->engine()) return;
    const EngineAnalysis& reading = *item_->engine();
    const UnitSystem units = model_.overlay().units;
    const bool hasLines = reading.hadSpeed() && !reading.lines.empty();
    linesNote_->setVisible(!hasLines);
    linesNote_->setText(reading.hadSpeed() ? tr("No gears found: too few clear readings while moving.")
                                           : tr("No GPS in this clip, so no gears: RPM only."));
    chart_->setVisible(hasLines);
    linesFooter_->setVisible(hasLines);
    clearRows(lineRows_);
    if (!hasLines) return;
    chart_->show(reading, tuning_.hiddenLines, units);
    linesFooter_->setText(
        reading.gearsNamed() ? tr("Each gear is a line: RPM rises with speed at a fixed ratio. % = how far "
                                  "it sits from the gearing.")
                             : tr("Gears are numbered in order; add the bike's gearing (Settings ▸ Bikes) to "
                                  "name them."));
    for (size_t i = 0; i < reading.lines.size(); ++i) {
        const GearLine& line = reading.lines[i];
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* shown = new QCheckBox(row);
        shown->setObjectName(QStringLiteral("gearLine%1").arg(i));
        shown->setChecked(!EngineTuningEdits::isHidden(tuning_.hiddenLines, line.rpmPerMps));
        shown->setEnabled(ready_);
        connect(shown, &QCheckBox::toggled, this, [this, rpmPerMps = line.rpmPerMps](bool on) {
            EngineTuning tuning = tuning_;
            EngineTuningEdits::setHidden(tuning, rpmPerMps, !on);
            setTuning(std::move(tuning));
        });
        auto* dot = new QLabel(row);
        QPixmap circle(8, 8);
        circle.fill(Qt::transparent);
        {
            QPainter painter(&circle);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(GearChart::color(reading.gearNumber(int64_t(i)).value_or(1)));
            painter.drawEllipse(QRectF(0, 0, 8, 8));
        }
        dot->setPixmap(circle);
        auto* name = new QLabel(EnginePanelTexts::gearName(reading, i), row);
        auto* rate = secondaryText(row, 0.85);
        rate->setText(EnginePanelTexts::gearRate(line, units));
        auto* offset = secondaryText(row, 0.85);
        offset->setText(EnginePanelTexts::gearOffset(line));
        name->setFont(InspectStyle::captionFont(name));
        layout->addWidget(shown);
        layout->addWidget(dot);
        layout->addWidget(name);
        layout->addWidget(rate);
        layout->addStretch(1);
        layout->addWidget(offset);
        lineRows_->addWidget(row);
        row->show();
    }
}

void EnginePanel::refreshSettings() {
    if (!item_ || !item_->engine()) return;
    const EngineAnalysis& reading = *item_->engine();
    settings_->setEnabled(ready_);
    range_->setVisible(profile_.has_value());
    if (profile_) {
        // A field being typed in keeps what the user typed until it is read.
        const auto show = [](QLineEdit* field, double rpm) {
            if (!(field->hasFocus() && field->isModified()))
                field->setText(EnginePanelTexts::number(rpm, QLocale()));
        };
        show(idle_, profile_->idleRPM);
        show(max_, profile_->maxRPM);
    }
    const auto place = [](QSlider* slider, double value) {
        const QSignalBlocker quiet(slider);
        slider->setValue(
            int(std::lround(std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0) * sliderSteps)));
    };
    place(smoothing_, tuning_.smoothing);
    place(gearTrust_, tuning_.gearTrust);
    place(readings_, tuning_.readings);
    {
        const QSignalBlocker quietFill(fill_), quietTalking(talking_);
        fill_->setChecked(tuning_.fillFromGears);
        talking_->setChecked(tuning_.leaveOutTalking);
    }
    gearTrust_->parentWidget()->setEnabled(reading.hadSpeed());
    fill_->setEnabled(reading.hadSpeed());
    restore_->setEnabled(!tuning_.hasDefaultSettings());
}

void EnginePanel::refreshFixes() {
    if (!item_ || !item_->engine()) return;
    const EngineAnalysis& reading = *item_->engine();
    fixes_->setEnabled(ready_);
    const bool inOut =
        EngineTuningEdits::hasInOut(item_->clipStart(), item_->clipEnd(), item_->ride()->duration());
    inOut_->setEnabled(inOut);
    inOut_->setToolTip(inOut ? tr("For the stretch between the In and Out marks")
                             : tr("Set In and Out around the stretch first"));

    fixesHelp_->setVisible(tuning_.pins.empty() && tuning_.spans.empty());
    clearRows(fixRows_);
    const QColor secondary = InspectStyle::secondaryColor(this);
    for (const auto& fix : EnginePanelTexts::fixRows(tuning_, reading.gearsNamed())) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(row);
        icon->setFixedWidth(16);
        icon->setPixmap(symbolIcon(fix.symbol, secondary).pixmap(12, 12));
        auto* text = new QLabel(fix.text, row);
        text->setFont(InspectStyle::captionFont(text));
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("removeFix"));
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), secondary));
        remove->setToolTip(tr("Remove this fix"));
        connect(remove, &QToolButton::clicked, this, [this, id = fix.id] { this->remove(id); });
        layout->addWidget(icon);
        layout->addWidget(text);
        layout->addStretch(1);
        layout->addWidget(remove);
        fixRows_->addWidget(row);
        row->show();
    }
}

} // namespace vexa::app
