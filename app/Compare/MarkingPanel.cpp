/*
 * Runs two ride players side by side and turns the pair of frames they show into sync marks kept
 * in the model. A changed ride is loaded in a task; while the panel is shown, the players' reports
 * fill times_, from which a new mark is taken. Edits go to the model, whose change signals lead
 * back to refresh, so the panel stores no list of marks as a member. Chips are laid out before the
 * players are sized, because the players get the height the strip leaves.
 */
#include "app/Compare/MarkingPanel.h"

#include "Render/SingleComposition.h"
#include "app/Compare/CompareRules.h"
#include "app/Compare/CompareText.h"
#include "app/Compare/MarkChip.h"
#include "app/Compare/MarkPlayer.h"
#include "app/Core/AppModel.h"
#include "app/Core/MarkedSection.h"
#include "app/Inspect/OverlayText.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/PreviewSize.h"
#include "app/Preview/Transport.h"
#include "app/Preview/WorkspaceKeys.h"
#include "app/Style/SymbolIcon.h"
#include "app/Style/WrappedItemsArea.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace vexa::app {

namespace {

// Both players report 30 times a second, so the readouts follow playback.
constexpr double observerInterval = 1.0 / 30;

// The whole ride as filmed, on its own timeline, with nothing drawn over it.
BuiltComposition wholeRide(const std::shared_ptr<const Ride>& ride, std::stop_token stop) {
    OverlayConfig bare;
    bare.widgets.clear();
    bare.logo.reset();
    const Ride::Size natural = ride->naturalSize();
    const QSize size =
        previewRenderSize(static_cast<int64_t>(natural.width), static_cast<int64_t>(natural.height));
    // The range starts at 0 and runs for the ride's full duration, so a player's time is the
    // ride's own time and marks need no offset.
    return CompositionFactory::single(
        {
            .ride = ride,
            .start = 0,
            .duration = ride->duration(),
            .overlay = bare,
            .renderSize = {static_cast<double>(size.width()), static_cast<double>(size.height())},
        },
        stop);
}

} // namespace

MarkingPanel::MarkingPanel(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("markingPanel"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);

    auto* players = new QHBoxLayout;
    players->setSpacing(10);
    for (size_t side = 0; side < 2; ++side) {
        // The two start together, each with new decoders.
        players_[side] =
            new PreviewPlayer(PreviewPlayer::Options{.sound = true,
                                                     .timeInterval = observerInterval,
                                                     .preRoll = media::Player::sharedStartPreRoll},
                              this);
        markPlayers_[side] = new MarkPlayer(*players_[side], this);
        players->addWidget(markPlayers_[side], 1);
    }
    column->addLayout(players);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    add_ = new QPushButton(symbolIcon(QStringLiteral("flag.fill")), QString(), this);
    add_->setDefault(true);
    add_->setToolTip(tr("Mark the current frames of both videos as the same spot (M)"));
    add_->setStyleSheet(QStringLiteral("QPushButton { background: palette(highlight); color: white;"
                                       " border-radius: 5px; padding: 5px 14px; }"));
    connect(add_, &QPushButton::clicked, this, &MarkingPanel::addMark);
    controls->addWidget(add_);
    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    hint_->setForegroundRole(QPalette::PlaceholderText);
    controls->addWidget(hint_, 1);
    column->addLayout(controls);

    strip_ = new WrappedItemsArea(8, this);
    column->addWidget(strip_);
    column->addStretch(1);

    addAction_ = addWorkspaceKey(*this, tr("Add Mark"), Qt::Key_M, [this] { addMark(); });

    // The ride signals are here too because marks belong to a pair: another ride A or B brings
    // another list of marks.
    for (auto signal :
         {&AppModel::syncMarksByPairChanged, &AppModel::nameAChanged, &AppModel::nameBChanged,
          &AppModel::overlayChanged, &AppModel::compareAIDChanged, &AppModel::compareBIDChanged})
        connect(&model_, signal, this, &MarkingPanel::refresh);
    // Must come last: refresh goes on to fitStrip, which uses the layout, the add button, the
    // strip and the players.
    refresh();
}

// The players are child objects, deleted by the base class after this body; pausing them here ends
// playback before the panel's own members go.
MarkingPanel::~MarkingPanel() {
    for (PreviewPlayer* player : players_)
        player->pause();
}

void MarkingPanel::setRides(RideItem* a, RideItem* b) {
    // A QPointer reads null once its ride is deleted, so a new ride counts as changed even if it
    // has the same address.
    if (a != rideA_) {
        for (const auto& connection : sectionWatch_)
            disconnect(connection);
        rideA_ = a;
        if (a)
            sectionWatch_ = {connect(a, &RideItem::clipStartChanged, this, &MarkingPanel::refreshChips),
                             connect(a, &RideItem::clipEndChanged, this, &MarkingPanel::refreshChips)};
        refreshChips();
    }
    const compare::MarkingStart start = compare::markingStart(model_.compareMarks(), a ? a->clipStart() : 0);
    const std::array<RideItem*, 2> rides{a, b};
    const std::array<double, 2> at{start.a, start.b};
    for (size_t side = 0; side < 2; ++side) {
        // Compared by id, so if just ride B changes, ride A is neither loaded nor moved, while a
        // swap loads both. An emptied side is remembered as nullopt, so choosing the same ride
        // again later loads it afresh.
        const std::optional<UUID> id = rides[side] ? std::optional(rides[side]->id()) : std::nullopt;
        if (id == loaded_[side]) continue;
        loaded_[side] = id;
        if (rides[side]) load(side, rides[side], at[side]);
    }
}

void MarkingPanel::load(size_t side, RideItem* ride, double at) {
    loads_[side].stop();
    const std::shared_ptr<const Ride> source = ride->ride();
    if (!source) return;
    // The task holds its own shared pointer, so the ride's data stays alive even if its RideItem
    // goes. The start position is copied as well and stays the one worked out when the load began.
    loads_[side] = runTask(
        this, [source](std::stop_token stop) { return wholeRide(source, stop); },
        [this, side, at](TaskOutcome<BuiltComposition> outcome) {
            // A ride that cannot be shown leaves its player as it was.
            if (!outcome.value || !outcome.value->composition) return;
            players_[side]->replaceItem(std::make_shared<media::PlayerItem>(outcome.value->makePlayerItem()),
                                        at);
            players_[side]->seek(at);
        });
}

void MarkingPanel::addMark() {
    for (PreviewPlayer* player : players_)
        player->pause();
    std::vector<SyncMark> marks = model_.compareMarks();
    // Only ride A's time is compared: a mark too near another one in A is refused whatever frame
    // ride B shows.
    if (compare::hasMarkNear(marks, times_[0])) {
        model_.showToast(compare::duplicateMarkToast(model_.nameA()));
        return;
    }
    const SyncMark mark(times_[0], times_[1]);
    if (!model_.addCompareMark(mark)) return;
    // The number is looked up by id in the model's list after the add, so it is the mark's place
    // there and not simply the count.
    model_.showToast(compare::markAddedToast(compare::markNumber(model_.compareMarks(), mark.id)));
}

void MarkingPanel::showMark(const SyncMark& mark) {
    const std::array<double, 2> at{mark.a, mark.b};
    for (size_t side = 0; side < 2; ++side) {
        players_[side]->pause();
        players_[side]->seek(at[side]);
    }
}

void MarkingPanel::deleteMark(const UUID& id) {
    std::vector<SyncMark> marks = model_.compareMarks();
    // Matched by id, not by times; an id that is not in the list leaves the marks as they were.
    std::erase_if(marks, [&id](const SyncMark& mark) { return mark.id == id; });
    model_.setCompareMarks(std::move(marks));
}

void MarkingPanel::refresh() {
    const std::array<QString, 2> names{model_.nameA(), model_.nameB()};
    for (size_t side = 0; side < 2; ++side) {
        markPlayers_[side]->setTitle(names[side]);
        markPlayers_[side]->setColor(OverlayText::qColor(OverlayText::riderColor(model_.overlay(), side)));
    }
    const bool started = !model_.compareMarks().empty();
    add_->setText(started ? tr("Add Checkpoint") : tr("Add Start Mark"));
    hint_->setText(started ? tr("Add checkpoints further along the trail to measure the gap and keep both "
                                "videos in step. Then switch to Preview.")
                           : tr("Scrub both videos to the same spot — a rock, a turn, a gate — then add a "
                                "mark. Mark 1 is the start line."));
    refreshChips();
}

void MarkingPanel::refreshChips() {
    std::vector<SyncMark> marks = model_.compareMarks();
    const std::optional<ClosedRange> section =
        rideA_ ? markedSection(rideA_->clipStart(), rideA_->clipEnd(), marks) : std::nullopt;
    // Each chip's width from its texts: only the chips in view are made.
    if (!chipMetrics_) chipMetrics_ = MarkChip::metrics(strip_->widget());
    // These widths must agree with the chips made later, so the note is counted on the same
    // condition that puts it on the chip below. Without a section no mark counts as outside.
    std::vector<int> widths;
    widths.reserve(marks.size());
    for (size_t index = 0; index < marks.size(); ++index)
        widths.push_back(chipMetrics_->width(chipMetrics_->titleWidth(compare::markTitle(index)),
                                             chipMetrics_->timesWidth(compare::markTimes(marks[index])),
                                             section && !inSection(marks[index], *section)));
    // The function keeps its own marks and section because chips are made later, as they come into
    // view. The button handlers in turn copy the mark or its id, so they do not depend on this
    // list.
    strip_->setItems(std::move(widths), chipMetrics_->height,
                     [this, marks = std::move(marks), section](size_t index, QWidget* parent) -> QWidget* {
                         const SyncMark mark = marks[index];
                         return new MarkChip(
                             index, mark, !section || inSection(mark, *section),
                             [this, mark] { showMark(mark); }, [this, id = mark.id] { deleteMark(id); },
                             parent);
                     });
    fitStrip();
}

void MarkingPanel::fitStrip() {
    const QMargins margins = layout()->contentsMargins();
    const int width = this->width() - margins.left() - margins.right();
    // Two rows show; more scroll.
    const int height = strip_->heightOfLines(width, 2);
    // setFixedHeight also sets the maximum height, so the maximum tells the height set last; an
    // unchanged one is not set again.
    if (strip_->maximumHeight() != height) strip_->setFixedHeight(height);
    strip_->setVisible(height > 0);
    // The players are as tall as 16:9 at their width allows, within what the panel
    // has left beside its controls and chips.
    const int playerWidth = (width - 10) / 2;
    // isVisibleTo tells whether the strip would show once the panel does. While the panel is
    // hidden isVisible would be false, and the strip's height would be missing from the sum.
    const int spare = this->height() - margins.top() - margins.bottom() - 2 * layout()->spacing() -
                      add_->sizeHint().height() -
                      (strip_->isVisibleTo(this) ? strip_->maximumHeight() + layout()->spacing() : 0);
    // With 1010 inside the margins each player is 500 wide and wants 281 for the picture plus its
    // transport. If less is spare it gets just that, and no less than 0.
    const int playerHeight = std::max(0, std::min(markPlayers_[0]->fittedHeight(playerWidth), spare));
    for (MarkPlayer* player : markPlayers_)
        player->setFixedHeight(playerHeight);
}

// Old connections go first, so switching on twice does not handle each report twice.
void MarkingPanel::observe(bool on) {
    for (const auto& connection : observers_)
        disconnect(connection);
    observers_.clear();
    if (!on) return;
    for (size_t side = 0; side < 2; ++side)
        observers_.push_back(
            connect(players_[side], &PreviewPlayer::timeChanged, this, [this, side](double t) {
                const auto item = players_[side]->player().currentItem();
                // The clock is taken back to the start of the frame on screen, so a mark names a
                // frame rather than a moment within it. Without an item the reported time is used
                // as it is.
                times_[side] = item ? Transport::shownFrameTime(*item, t) : t;
                markPlayers_[side]->setTime(times_[side]);
            }));
}

void MarkingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitStrip();
}

void MarkingPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) observe(true);
}

void MarkingPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised; the
    // players then play on and stay observed.
    if (event->spontaneous()) return;
    observe(false);
    for (PreviewPlayer* player : players_)
        player->pause();
}

} // namespace vexa::app
