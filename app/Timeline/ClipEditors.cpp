/*
 * Builds the editors shown for a selected clip: one header row that both share, over a trim strip
 * for a ride or timing controls for a photo. Data comes in through setClip, which stores the
 * clip's id and fills the widgets. Edits go out through the model, with the callbacks reading the
 * stored id at the moment they run, so one set of widgets serves whichever clip was set last.
 * setClip therefore has to come before any edit can reach a clip.
 */
#include "app/Timeline/ClipEditors.h"

#include "app/Core/AppModel.h"
#include "app/Inspect/PhotoTimingControls.h"
#include "app/Preview/FilmstripCache.h"
#include "app/Preview/TrimStrip.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"
#include "app/Timeline/TimelinePlayback.h"
#include "app/Timeline/TimelineText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vexa::app {

namespace {

// The parent owns the button. It takes no focus, so a click leaves the keyboard focus where it
// was.
QToolButton* commandButton(QWidget* parent, const QString& symbol, const QString& help,
                           const QColor& tint = {}) {
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol, tint));
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The click handlers read clip_ when they run, not when they are connected, so setClip needs no
// reconnecting when the selection changes.
ClipHeader::ClipHeader(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    title_ = new QLabel(this);
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    detail_ = new QLabel(this);
    const QFont digits = InspectStyle::tabularDigits(detail_->font());
    detail_->setFont(digits);
    InspectStyle::setTextColor(detail_, InspectStyle::secondaryColor(this));
    beat_ = new QLabel(this);
    beat_->setFont(digits);
    InspectStyle::setTextColor(beat_, InspectStyle::accentColor(this));
    row->addWidget(title_);
    row->addWidget(detail_);
    row->addWidget(beat_);
    row->addStretch(1);

    adjust_ = new QToolButton(this);
    adjust_->setText(tr("Adjust"));
    adjust_->setIcon(symbolIcon(QStringLiteral("slider.horizontal.3")));
    adjust_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    adjust_->setAutoRaise(true);
    adjust_->setFocusPolicy(Qt::NoFocus);
    connect(adjust_, &QToolButton::clicked, this, [this] { model_.editAdjustments(clip_.sourceID); });
    left_ = commandButton(this, QStringLiteral("arrow.left"), tr("Move left"));
    // The step is relative: -1 here, +1 for the right button.
    connect(left_, &QToolButton::clicked, this, [this] { model_.moveClip(clip_.id, int64_t{-1}); });
    right_ = commandButton(this, QStringLiteral("arrow.right"), tr("Move right"));
    connect(right_, &QToolButton::clicked, this, [this] { model_.moveClip(clip_.id, int64_t{1}); });
    duplicate_ = commandButton(this, QStringLiteral("plus.square.on.square"), tr("Duplicate"));
    connect(duplicate_, &QToolButton::clicked, this, [this] { model_.duplicateClip(clip_.id); });
    delete_ =
        commandButton(this, QStringLiteral("trash"), tr("Delete clip (Delete)"), InspectStyle::errorColor());
    connect(delete_, &QToolButton::clicked, this, [this] { model_.deleteClip(clip_.id); });
    // Added after the stretch, so the buttons keep to the right edge in this order however long
    // the texts on the left are.
    for (QToolButton* button : {adjust_, left_, right_, duplicate_, delete_})
        row->addWidget(button);
}

// `index` counts from 0 and the title from 1, so index 0 reads "Clip 1". The stored clip is a
// copy, and the buttons use only its ids.
void ClipHeader::setClip(size_t index, const TimelineClip& clip, const QString& detail) {
    clip_ = clip;
    title_->setText(tr("Clip %1").arg(index + 1));
    detail_->setText(detail);
    const auto badge = timeline::beatBadge(timeline::clipPlays(model_), index, clip.start, clip.end);
    beat_->setText(badge ? QStringLiteral("♪ ") + *badge : QString());
    // Hidden and not merely empty, since an empty visible label would still take the row's
    // spacing.
    beat_->setVisible(badge.has_value());
    adjust_->setToolTip(tr("Exposure, colour, looks and Straighten for this %1 (in Edit)")
                            .arg(model_.photo(clip.sourceID) ? tr("photo") : tr("video")));
    left_->setEnabled(index > 0);
    // Of three clips, index 2 gives 3 < 3 and disables the button. Adding on the left avoids
    // subtracting 1 from a size that could be 0.
    right_->setEnabled(index + 1 < model_.timeline().size());
}

ClipTrimmer::ClipTrimmer(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(6);
    header_ = new ClipHeader(model_, this);
    column->addWidget(header_);
    column->addSpacing(14);
    TrimStrip::Callbacks callbacks;
    // One write of the whole clip: the strip keeps its handles inside the ride.
    callbacks.setRange = [this](ClosedRange range) {
        // Both ends change in one call, so the new start is never stored beside the old end. The
        // range is captured by value and the id is read now, for the clip set last.
        model_.updateClip(clipID_, [range](TimelineClip& clip) {
            clip.start = range.lower;
            clip.end = range.upper;
        });
    };
    strip_ = new TrimStrip(nullptr, true, callbacks, this);
    column->addWidget(strip_, 1);
}

void ClipTrimmer::setClip(size_t index, const TimelineClip& clip, RideItem& item) {
    // Compared before clipID_ is overwritten, as afterwards the two would always match. It decides
    // whether the strip's window is refitted at the end; a refresh of the same clip keeps the
    // user's zoom.
    const bool anotherClip = clip.id != clipID_;
    clipID_ = clip.id;
    item_ = &item;
    // The item may have no ride, and then the name stays empty.
    const QString name = item.ride() ? QString::fromStdString(item.ride()->name()) : QString();
    header_->setClip(index, clip, timeline::rideClipDetail(name, clip.start, clip.end));
    TrimStrip::Inputs inputs;
    inputs.ride = item.ride();
    for (const auto& sample : item.speedSamples())
        inputs.speed.push_back({sample.time, sample.speed, sample.segment});
    inputs.filmstrip = FilmstripCache::of(&item, item.cameraRide());
    inputs.range = clip.range();
    inputs.laneAccent = InspectStyle::accentColor(this);
    // The inputs go in before fitClip, which takes no arguments and can only fit the range the
    // strip already holds.
    strip_->setInputs(std::move(inputs));
    // The window of the clip before would show this one in a corner, or not at all.
    if (anotherClip) strip_->fitClip();
}

// The controls get closures and no pointer to the clip: each read looks it up again, and gives 0
// seconds or no zoom when it is gone.
PhotoClipEditor::PhotoClipEditor(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 16);
    column->setSpacing(12);
    header_ = new ClipHeader(model_, this);
    column->addWidget(header_);
    PhotoTimingControls::Binding binding{
        [this] { return clip() ? clip()->end - clip()->start : 0.0; },
        [this](double seconds) {
            model_.updateClip(clipID_, [seconds](TimelineClip& clip) {
                // A photo clip runs from 0, so its end is its length: 4 seconds is stored as 0 to
                // 4, and the getter's end minus start gives 4 again.
                clip.start = 0;
                clip.end = seconds;
            });
        },
        [this] { return clip() && clip()->slowZoom; },
        [this](bool on) { model_.updateClip(clipID_, [on](TimelineClip& clip) { clip.slowZoom = on; }); },
    };
    timing_ = new PhotoTimingControls(binding, this);
    column->addWidget(timing_);
    column->addStretch(1);
}

// Searches the timeline by id on each call and returns null when no clip has it. The pointer goes
// into the model's own list, so use it at once and don't keep it across a change of the timeline.
const TimelineClip* PhotoClipEditor::clip() const {
    const auto& timeline = model_.timeline();
    const auto found = std::find_if(timeline.begin(), timeline.end(),
                                    [&](const TimelineClip& c) { return c.id == clipID_; });
    return found == timeline.end() ? nullptr : &*found;
}

void PhotoClipEditor::setClip(size_t index, const TimelineClip& clip, PhotoItem& item) {
    // Stored before timing_ is refreshed, because the bindings find the clip by this id.
    clipID_ = clip.id;
    const QString name = item.photo() ? QString::fromStdString(item.photo()->name()) : QString();
    header_->setClip(index, clip, timeline::photoClipDetail(name, clip.start, clip.end));
    timing_->refresh();
}

} // namespace vexa::app
