/*
 * Builds the bar under the video that shows a clip's in and out times, length and statistics, with
 * buttons to set, play, clear and add it. Signals from the item and the model lead to refresh(),
 * which rereads both and rewrites the labels, so the bar keeps no copy of the clip. Marking and
 * playing go out through the actions given at construction, while clearing and adding act on the
 * item and model directly. The item is checked before use because it may go away before the bar
 * does.
 */
#include "app/Edit/ClipBar.h"

#include "Core/TimeFormat.h"
#include "app/Core/AppModel.h"
#include "app/Core/RideItem.h"
#include "app/Edit/ClipMarks.h"
#include "app/Edit/EditIcons.h"
#include "app/Edit/TrimGeometry.h"
#include "app/Edit/TrimStrip.h"
#include "app/Preview/WorkspaceKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

QString clock(double seconds) {
    return QString::fromStdString(TimeFormat::clock(seconds, true));
}

// The timeline use that is this clip, if any.
std::optional<TimelineUse> matchingUse(const AppModel& model, const RideItem& item) {
    // The ranges are built in the same order as the uses, so the index found in one list is valid
    // in the other.
    const auto uses = model.timelineUses(item);
    std::vector<ClosedRange> ranges;
    for (const auto& use : uses)
        ranges.push_back(use.range);
    const auto index = ClipMarks::matchingUse(ranges, item.clipStart(), item.clipEnd());
    if (!index) return std::nullopt;
    return uses[*index];
}

bool hasSelectedClip(const AppModel& model) {
    const auto& timeline = model.timeline();
    // Having a selected ID is not enough: the clip must also still be on the timeline. The first
    // test also guards the dereference in the second.
    return model.selectedClipID() &&
           std::any_of(timeline.begin(), timeline.end(),
                       [&](const TimelineClip& clip) { return clip.id == *model.selectedClipID(); });
}

// Stacks a small heading over a value label and returns only the value, the part that refresh()
// later rewrites. The parent widget owns both labels.
QLabel* timeColumn(QWidget* parent, QHBoxLayout* row, const QString& title) {
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* heading = new QLabel(title, parent);
    heading->setForegroundRole(QPalette::PlaceholderText);
    QFont small = heading->font();
    // The heading gets four fifths of the normal size, so a 10 point font becomes 8 point.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    heading->setFont(small);
    auto* value = new QLabel(parent);
    QFont mono = value->font();
    // The hint lets Qt pick another fixed-width font when the named family is not installed.
    // Digits of equal width keep the time from shifting as it changes.
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    value->setFont(mono);
    column->addWidget(heading);
    column->addWidget(value);
    row->addLayout(column);
    return value;
}

} // namespace

ClipBar::ClipBar(AppModel& model, RideItem& item, Actions actions, QWidget* parent)
    : QWidget(parent), model_(model), item_(&item), actions_(std::move(actions)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    auto makeButton = [this](const QString& icon, const QString& help) {
        auto* b = new QPushButton(editIcon(icon), QString(), this);
        b->setToolTip(help);
        // A click must not move keyboard focus to the button, where the next Space would press it
        // again.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    setIn_ = makeButton(QStringLiteral("go-first"), tr("Start the clip at the playhead (I)"));
    connect(setIn_, &QPushButton::clicked, this, [this] { actions_.setIn(); });
    row->addWidget(setIn_);
    inLabel_ = timeColumn(this, row, tr("IN"));
    row->addStretch(1);

    auto* summary = new QVBoxLayout;
    summary->setSpacing(1);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* clipTitle = new QLabel(tr("CLIP"), this);
    clipTitle->setForegroundRole(QPalette::PlaceholderText);
    badge_ = new QToolButton(this);
    badge_->setAutoRaise(true);
    badge_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    badge_->setFocusPolicy(Qt::NoFocus);
    badge_->setIcon(editIcon(QStringLiteral("emblem-ok")));
    badge_->setStyleSheet(QStringLiteral("QToolButton { color: palette(highlight); font-weight: 600; }"));
    connect(badge_, &QToolButton::clicked, this, [this] {
        if (!item_) return;
        // The matching use is looked up again at the click instead of being remembered from the
        // last refresh, so the jump goes by the timeline as it is now.
        if (auto use = matchingUse(model_, *item_)) model_.showInTimeline(use->id);
    });
    top->addWidget(clipTitle);
    top->addWidget(badge_);
    lengthLabel_ = new QLabel(this);
    summary->addLayout(top);
    summary->addWidget(lengthLabel_, 0, Qt::AlignHCenter);
    row->addLayout(summary);

    play_ = makeButton(QStringLiteral("media-playback-start"), tr("Play from the in point (⇧Space)"));
    connect(play_, &QPushButton::clicked, this, [this] { actions_.playClip(); });
    clear_ = makeButton(QStringLiteral("edit-clear"), tr("Clear the clip (use the whole ride)"));
    connect(clear_, &QPushButton::clicked, this, [this] {
        // Clearing does not empty the range but widens it to the whole ride, from 0 to its
        // duration. Until the ride is loaded there is no duration to use, so nothing happens.
        if (item_ && item_->ride()) item_->setClip({0, item_->ride()->duration()});
    });
    add_ = new QPushButton(tr("Add to Timeline"), this);
    add_->setFocusPolicy(Qt::NoFocus);
    applyYellowButtonStyle(add_);
    connect(add_, &QPushButton::clicked, this, [this] {
        if (item_) model_.addToTimeline(*item_, false);
    });
    for (QWidget* w :
         {static_cast<QWidget*>(play_), static_cast<QWidget*>(clear_), static_cast<QWidget*>(add_)}) {
        row->addWidget(w);
    }
    row->addStretch(1);
    outLabel_ = timeColumn(this, row, tr("OUT"));
    setOut_ = makeButton(QStringLiteral("go-last"), tr("End the clip at the playhead (O)"));
    connect(setOut_, &QPushButton::clicked, this, [this] { actions_.setOut(); });
    row->addWidget(setOut_);

    connect(&item, &RideItem::clipStartChanged, this, &ClipBar::refresh);
    connect(&item, &RideItem::clipEndChanged, this, &ClipBar::refresh);
    connect(&model, &AppModel::timelineChanged, this, &ClipBar::refresh);
    connect(&model, &AppModel::selectedClipIDChanged, this, &ClipBar::refresh);
    // The overlay holds the units that the statistics in the summary are written in.
    connect(&model, &AppModel::overlayChanged, this, &ClipBar::refresh);
    // The buttons were made without text, and resizeEvent() only sets it when the compact state
    // changes, so the first texts are set here. refresh() then fills the labels without waiting
    // for a signal.
    setCompact(false);
    refresh();
}

void ClipBar::addKeys(QWidget& workspace) {
    addWorkspaceKey(workspace, tr("Set In"), Qt::Key_I, [this] { actions_.setIn(); });
    addWorkspaceKey(workspace, tr("Set Out"), Qt::Key_O, [this] { actions_.setOut(); });
    // Going through the button gives the key the same effect as a click, including none while the
    // button is disabled.
    addWorkspaceKey(workspace, tr("Add to Timeline"), Qt::Key_A, [this] { add_->click(); });
    addWorkspaceKey(workspace, tr("Add After the Selected Clip"), Qt::SHIFT | Qt::Key_A, [this] {
        // Without a selected clip on the timeline there is no place to add after, so the key does
        // nothing rather than fall back to the end.
        if (item_ && hasSelectedClip(model_)) model_.addToTimeline(*item_, true);
    });
    addWorkspaceKey(workspace, tr("Play Clip"), Qt::SHIFT | Qt::Key_Space, [this] { actions_.playClip(); });
}

QString ClipBar::inText() const {
    return item_ ? clock(item_->clipStart()) : QString();
}

QString ClipBar::outText() const {
    return item_ ? clock(item_->clipEnd()) : QString();
}

// A clip from 10 to 25 seconds shows the clock text for 15 seconds, followed by a dot and the
// statistics when the item has some for the current units.
QString ClipBar::summaryText() const {
    if (!item_) return {};
    QString text = clock(item_->clipEnd() - item_->clipStart());
    if (auto stats = item_->clipStats(model_.overlay().units)) text += QStringLiteral(" · ") + *stats;
    return text;
}

// Once the item is gone, the labels keep their last text.
void ClipBar::refresh() {
    if (!item_) return;
    inLabel_->setText(inText());
    outLabel_->setText(outText());
    lengthLabel_->setText(summaryText());
    const auto use = matchingUse(model_, *item_);
    // The badge shows only while the current range matches a use on the timeline; for use number 3
    // it reads "ON TIMELINE · 3". Moving either end of the clip can hide it again.
    badge_->setVisible(use.has_value());
    if (use) {
        badge_->setText(tr("ON TIMELINE · %1").arg(use->number));
        badge_->setToolTip(tr("This clip is clip %1 on the timeline. Click to go there.").arg(use->number));
        add_->setToolTip(tr("Already on the timeline as clip %1. Adds it again (A).").arg(use->number));
    } else {
        add_->setToolTip(
            tr("Add the In–Out clip to the end of the timeline (A). ⇧A adds it after the selected "
               "timeline clip."));
    }
    // The duration counts as 0 while no ride is loaded. Clear is disabled when the range is
    // already the whole ride, as there is nothing left to widen.
    const double duration = item_->ride() ? item_->ride()->duration() : 0;
    clear_->setEnabled(!TrimGeometry::isWholeRide({item_->clipStart(), item_->clipEnd()}, duration));
}

// Changes only the button texts. The tooltips stay, so buttons reduced to an icon or a plus sign
// still explain themselves.
void ClipBar::setCompact(bool compact) {
    compact_ = compact;
    setIn_->setText(compact ? QString() : tr("Set In"));
    setOut_->setText(compact ? QString() : tr("Set Out"));
    play_->setText(compact ? QString() : tr("Play clip"));
    clear_->setText(compact ? QString() : tr("Clear"));
    add_->setText(compact ? QStringLiteral("+") : tr("+ Add to Timeline"));
}

void ClipBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A width of 779 is compact and 780 is not. Comparing with the stored state means the texts
    // are set again only when the width crosses that limit, not at every step of a resize.
    const bool compact = width() < 780;
    if (compact != compact_) setCompact(compact);
}

} // namespace vexa::app
