/*
 * Builds the column of montage settings and keeps its controls in step with the model. A user's
 * edit goes straight to a model setter, and the model's change signals lead to refresh(), which
 * reads the values back into the controls. The music and overlay sections are queued on a
 * StagedBuild, so music_ and overlay_ stay null until their steps have run. Rides handed over
 * before the overlay exists wait in rides_; later ones go directly to it.
 */
#include "app/Timeline/TimelineInspector.h"

#include "app/Core/AppModel.h"
#include "app/Inspect/OverlayInspector.h"
#include "app/Preview/PreviewSize.h"
#include "app/Preview/StagedBuild.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"
#include "app/Timeline/FadeControl.h"
#include "app/Timeline/MusicSection.h"
#include "app/Timeline/TimelineText.h"
#include "app/Timeline/TransitionControls.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

// A plain frame line is painted in the widget's foreground role, so this role gives it the
// palette's mid tone instead of the text colour.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace

TimelineInspector::TimelineInspector(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    QVBoxLayout* column = InspectStyle::scrollingColumn(this);
    column->setSpacing(10);

    // Timeline
    column->addWidget(InspectStyle::heading(tr("Timeline"), this));
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(new QLabel(tr("Length"), this));
    lengthRow->addStretch(1);
    length_ = new QLabel(this);
    // Digits of equal width keep the text from shifting sideways as the length changes.
    length_->setFont(InspectStyle::tabularDigits(length_->font()));
    lengthRow->addWidget(length_);
    column->addLayout(lengthRow);
    auto* metricsRow = new QHBoxLayout;
    // In the narrowest column the label takes two lines and the picker keeps its whole entries.
    auto* metricsLabel = new QLabel(tr("Timer & distance"), this);
    metricsLabel->setWordWrap(true);
    metricsRow->addWidget(metricsLabel);
    metrics_ = new QComboBox(this);
    // The enum value travels as item data, so the order of the entries can change without changing
    // what is written to the model.
    metrics_->addItem(tr("Reset each clip"), static_cast<int>(MontageMetrics::perClip));
    metrics_->addItem(tr("Since ride start"), static_cast<int>(MontageMetrics::sinceRideStart));
    // activated is sent only when the user picks an entry, so refresh() setting the index does not
    // write back to the model.
    connect(metrics_, &QComboBox::activated, this, [this](int index) {
        model_.setMontageMetrics(static_cast<MontageMetrics>(metrics_->itemData(index).toInt()));
    });
    metricsRow->addWidget(metrics_, 1);
    column->addLayout(metricsRow);
    // Icon and text share one widget so that refresh() can hide both at once and the column closes
    // the gap.
    warningRow_ = new QWidget(this);
    auto* warning = new QHBoxLayout(warningRow_);
    warning->setContentsMargins(0, 0, 0, 0);
    auto* warningIcon = new QLabel(warningRow_);
    warningIcon->setPixmap(
        symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), InspectStyle::warningColor())
            .pixmap(14, 14));
    warning_ = new QLabel(warningRow_);
    warning_->setWordWrap(true);
    InspectStyle::setTextColor(warning_, InspectStyle::warningColor());
    // Keeps the icon beside the first line when the warning wraps.
    warning->addWidget(warningIcon, 0, Qt::AlignTop);
    warning->addWidget(warning_, 1);
    column->addWidget(warningRow_);
    column->addWidget(divider(this));

    // Transitions
    column->addWidget(InspectStyle::heading(tr("Transitions"), this));
    transitions_ =
        new TransitionControls({[this] { return model_.defaultTransition(); },
                                [this](const ClipTransition& t) { model_.setDefaultTransition(t); }},
                               this);
    column->addWidget(transitions_);
    cutRow_ = new QWidget(this);
    auto* cutRow = new QHBoxLayout(cutRow_);
    cutRow->setContentsMargins(0, 0, 0, 0);
    cutCount_ = InspectStyle::note(QString(), cutRow_);
    useForAll_ = new QPushButton(tr("Use for All"), cutRow_);
    useForAll_->setFont(InspectStyle::captionFont(useForAll_));
    useForAll_->setToolTip(tr("Give every cut this transition"));
    connect(useForAll_, &QPushButton::clicked, this, [this] { model_.resetTransitions(); });
    cutRow->addWidget(cutCount_, 1);
    cutRow->addWidget(useForAll_);
    column->addWidget(cutRow_);
    column->addWidget(InspectStyle::note(
        tr("For every cut. Click the button between two clips to give that cut its own."), this));
    column->addWidget(divider(this));

    // Start and End
    column->addWidget(InspectStyle::heading(tr("Start and End"), this));
    startFade_ = new FadeControl(
        tr("Fade up from black"),
        {[this] { return model_.startFade(); }, [this](double s) { model_.setStartFade(s); }}, 1.0, this);
    endFade_ = new FadeControl(
        tr("Fade out to black"),
        {[this] { return model_.endFade(); }, [this](double s) { model_.setEndFade(s); }}, 1.5, this);
    column->addWidget(startFade_);
    column->addWidget(endFade_);
    column->addWidget(divider(this));

    // The music and the overlay lie below the first screenful: each is made on
    // its own later turn of the loop, so showing the column never waits long.
    column->addStretch(1);
    // The stretch stays the last item of the column, so inserting at count - 1 puts each section
    // just above it, in the order the steps run. The column pointer is captured by value because
    // the steps can run after the constructor has returned.
    const auto below = [column](QWidget* section) { column->insertWidget(column->count() - 1, section); };
    later_ = new StagedBuild(this);
    later_->add([this, below] {
        music_ = new MusicSection(model_, this);
        below(music_);
        below(divider(this));
    });
    // The rides are read when this step runs, not when it is queued, so setRides() calls made in
    // between still count. An item destroyed while waiting has turned its QPointer null and is
    // skipped.
    later_->add([this, below] {
        QList<RideItem*> rides;
        for (const QPointer<RideItem>& ride : rides_)
            if (ride) rides.append(ride);
        // The overlay's own sections follow, each on a turn of its own.
        overlay_ = new OverlaySections(model_, false, rides, this,
                                       [this](std::function<void()> make) { later_->add(std::move(make)); });
        // overlay_ is set by now, so setRides() no longer uses this list.
        rides_.clear();
        below(overlay_);
    });

    // One handler serves them all, so each signal redoes the whole refresh. The list needs
    // pointers of a single type, so a signal with other parameters has to be connected separately.
    for (auto signal : {&AppModel::timelineChanged, &AppModel::defaultTransitionChanged,
                        &AppModel::montageMetricsChanged, &AppModel::presetIDChanged, &AppModel::musicChanged,
                        &AppModel::musicSettingsChanged, &AppModel::startFadeChanged,
                        &AppModel::endFadeChanged, &AppModel::ridesChanged, &AppModel::photosChanged})
        connect(&model_, signal, this, &TimelineInspector::refresh);
    // Comes last because it uses the widgets made above. It leaves the two staged sections alone,
    // so it can run before they exist.
    refresh();
}

// A call before the overlay is made replaces the waiting list instead of adding to it.
void TimelineInspector::setRides(QList<RideItem*> rides) {
    if (overlay_) {
        overlay_->setRides(std::move(rides));
        return;
    }
    rides_.clear();
    for (RideItem* ride : rides)
        rides_.append(ride);
}

// Finishes the queue as a whole, not just the music step, so asking for the music can bring the
// overlay forward too.
MusicSection* TimelineInspector::music() {
    later_->finish();
    return music_;
}

void TimelineInspector::refresh() {
    const double duration = model_.timelineLength();
    const size_t clips = model_.timeline().size();
    length_->setText(timeline::lengthText(duration, clips));
    {
        // Keeps currentIndexChanged from reaching listeners while the model's value is put in. A
        // mode without an entry gives index -1, which leaves the picker with no choice.
        const QSignalBlocker block(metrics_);
        metrics_->setCurrentIndex(metrics_->findData(static_cast<int>(model_.montageMetrics())));
    }
    // Without a warning the row is hidden and its text emptied, so limitWarning() does not keep an
    // outdated message.
    const auto warning = timeline::limitWarning(previewPreset(model_.presetID()), duration);
    warningRow_->setVisible(warning.has_value());
    warning_->setText(warning.value_or(QString()));
    transitions_->refresh();
    const auto cuts = timeline::cutCountText(model_.customTransitionCount(), clips);
    cutRow_->setVisible(cuts.has_value());
    cutCount_->setText(cuts.value_or(QString()));
    startFade_->refresh();
    endFade_->refresh();
}

} // namespace vexa::app
