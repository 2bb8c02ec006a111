/*
 * Lays the model's timeline out as one scrolling row and keeps the row's widgets in step with it.
 * A change of the timeline enters at rebuild(), which indexes the clips by id and drops the
 * widgets of clips that are gone; refreshCards() and place() follow. setTiming() enters at those
 * last two steps with new play lengths. place() works out positions before showInView() makes,
 * shows or hides widgets, because a new card or chip is moved to its place at once. A drop goes to
 * the model, and the row changes when timelineChanged comes back.
 */
#include "app/Timeline/TimelineStrip.h"

#include "app/Core/AppModel.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"
#include "app/Timeline/ClipCard.h"
#include "app/Timeline/TimelinePlayback.h"
#include "app/Timeline/TimelineText.h"
#include "app/Timeline/TransitionChip.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>

namespace vexa::app {

namespace {

// The row's top margin and its height, the cards'.
constexpr int rowTop = 10;
constexpr int rowHeight = 96;

// A chip stands centred on the row's height, as its cards do.
QPoint chipPlace(const timeline::StripPlaces& places, size_t index, const QWidget& chip) {
    // The offset halves what the row's height leaves over: a chip 24 high stands at 10 + (96 - 24)
    // / 2 = 46.
    return {places.chipLeft(index), rowTop + (rowHeight - chip.height()) / 2};
}

// The dashed place after the last card: a click goes to Edit, a dropped card moves to the end.
class AddSlot : public QWidget {
  public:
    AddSlot(std::function<void()> onClick, std::function<bool(const QString&)> onDrop, QWidget* parent)
        : QWidget(parent), onClick_(std::move(onClick)), onDrop_(std::move(onDrop)) {
        setFixedSize(timeline::addSlotWidth, rowHeight);
        setAcceptDrops(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QObject::tr("Add clips from the Edit tab (A)"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor line = InspectStyle::secondaryColor(this);
        line.setAlphaF(0.5);
        QPen pen(line, 1, Qt::CustomDashLine);
        pen.setDashPattern({4, 4});
        painter.setPen(pen);
        // Half a pixel in on each side puts the 1-wide line on pixel centres; on the edge itself
        // it would be cut off by half and smeared.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        symbolIcon(QStringLiteral("plus"), InspectStyle::secondaryColor(this))
            .paint(&painter, QRect(width() / 2 - 8, height() / 2 - 8, 16, 16));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget where the press began, wherever the pointer is by
        // then, so a release off the slot has to be told apart from a click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onClick_();
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        // Text of any kind is let in here. Whether it names a clip is decided at the drop, where
        // onDrop_ returns false to refuse it.
        if (event->mimeData()->hasText()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        if (onDrop_(event->mimeData()->text())) {
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    }

  private:
    std::function<void()> onClick_;
    std::function<bool(const QString&)> onDrop_;
};

} // namespace

std::optional<UUID> droppedClip(const QString& text, const std::optional<UUID>& target) {
    const std::optional<UUID> dragged = UUID::parse(text.toStdString());
    // With no target, an id compared with an empty optional is unequal, so the add slot's drops
    // pass this test.
    if (!dragged || dragged == target) return std::nullopt;
    return dragged;
}

void openInEdit(AppModel& model, const TimelineClip& clip) {
    // A clip's sourceID may name a photo or a ride, so the photos are asked first and the rest is
    // treated as a ride.
    if (const PhotoItem* photo = model.photo(clip.sourceID)) {
        model.setSelectedPhotoID(photo->id());
    } else {
        model.setListSelection(clip.sourceID);
        if (RideItem* ride = model.item(clip.sourceID)) ride->setClip(clip.range());
    }
    // The mode changes last, when the selection and the ride's range are already set, so Edit
    // opens on them.
    if (model.mode() != WorkspaceMode::edit) model.setMode(WorkspaceMode::edit);
}

TimelineStrip::TimelineStrip(AppModel& model, std::function<void(const UUID&)> onSelect, QWidget* parent,
                             bool holdPictures)
    : QScrollArea(parent), model_(model), onSelect_(std::move(onSelect)), timing_({}, {}),
      holdPictures_(holdPictures) {
    // The row takes 10 + 96 = 106 and leaves 12 below it. The scroll bar's height is added whether
    // or not the bar shows, so its coming and going takes nothing from the cards.
    setFixedHeight(118 + horizontalScrollBar()->sizeHint().height());
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row_ = new QWidget(this);
    // The slot, like the cards and chips, is a child of the row and not of the strip, so it
    // scrolls with them.
    addSlot_ = new AddSlot(
        [this] {
            if (model_.mode() != WorkspaceMode::edit) model_.setMode(WorkspaceMode::edit);
        },
        [this](const QString& text) { return dropOn(text, std::nullopt); }, row_);
    setWidget(row_);
    // Filled before rebuild() at the end of the constructor, since makeCard() hands these actions
    // to the cards it makes.
    actions_ = CardActions{
        onSelect_,
        [this](const QString& text, const std::optional<UUID>& target) { return dropOn(text, target); },
        [this](const UUID& clipID) {
            // The clip is looked up by id at the time of the call, as it may have moved or gone
            // since its card was made.
            if (const auto index = indexOf(clipID)) openInEdit(model_, model_.timeline()[*index]);
        },
        [this](const UUID& clipID, const QPixmap& picture) {
            // Out of the card's own handler: the drag's event loop may rebuild
            // the strip and delete the card.
            QTimer::singleShot(0, this, [this, clipID, picture] { startDrag(clipID, picture); });
        },
    };
    glide_ = new QVariantAnimation(this);
    glide_->setDuration(250);
    glide_->setEasingCurve(QEasingCurve::OutCubic);
    // A step of the glide goes through the scroll bar, whose valueChanged runs showInView(), so
    // cards are made as the glide comes near them.
    connect(glide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { horizontalScrollBar()->setValue(value.toInt()); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TimelineStrip::showInView);
    connect(&model_, &AppModel::timelineChanged, this, &TimelineStrip::rebuild);
    connect(&model_, &AppModel::selectedClipIDChanged, this, &TimelineStrip::refreshCards);
    rebuild();
}

// Several triggers may call this; the first one lets go and later ones return at once. Cards made
// afterwards get the cleared flag from makeCard().
void TimelineStrip::letPicturesLoad() {
    if (!holdPictures_) return;
    holdPictures_ = false;
    for (const auto& [id, c] : cards_)
        c->setPictureHeld(false);
}

void TimelineStrip::setTiming(MontageClipTiming timing) {
    timing_ = std::move(timing);
    // The play lengths are replaced before the two steps below, which both read them:
    // refreshCards() for what the cards tell, place() for their widths.
    plays_ = timeline::clipPlays(model_);
    refreshCards();
    place();
}

void TimelineStrip::setPlayhead(double playhead) {
    playhead_ = playhead;
    const std::optional<size_t> playing = timing_.clipAt(playhead_);
    const std::optional<size_t> was = playing_;
    // Set before the cards are refreshed, because refreshCard() gives progress to the card at
    // playing_ and to no other. That is how the card just left loses its playhead.
    playing_ = playing;
    // Only the playing card shows the playhead: the one it left and the one it reached change.
    if (was && was != playing) refreshCard(*was);
    if (playing) refreshCard(*playing);
    // Follows the playing clip, scrolling as little as shows its card.
    if (was != playing && playing && *playing < places_.cardLefts.size())
        scrollTo(QRect(places_.cardLefts[*playing], rowTop, places_.cardWidths[*playing], rowHeight));
}

void TimelineStrip::scrollTo(const QRect& place) {
    constexpr int margin = 12;
    QScrollBar* bar = horizontalScrollBar();
    // The animation's own end, while one runs, so a second follow starts from where the first goes.
    const int from =
        glide_->state() == QAbstractAnimation::Running ? glide_->endValue().toInt() : bar->value();
    // The least move that shows the card: at scroll 0 in a viewport 500 wide, a card from 600 to
    // 729 gives 729 + 12 + 1 - 500 = 242. A card already inside the margins leaves the target
    // where it was. The left edge is tested first, so it wins when the card is too wide to fit.
    int target = from;
    if (place.left() - margin < target)
        target = place.left() - margin;
    else if (place.right() + margin >= target + viewport()->width())
        target = place.right() + margin + 1 - viewport()->width();
    // The margin can ask for a place before the row's start or past its end. Clamping comes before
    // the comparison, so a target that ends up at `from` starts no glide.
    target = std::clamp(target, bar->minimum(), bar->maximum());
    if (target == from) return;
    glide_->stop();
    // The new glide sets out from where the bar stands now, not from the old glide's end, so a
    // change of direction midway makes no jump.
    glide_->setStartValue(bar->value());
    glide_->setEndValue(target);
    glide_->start();
}

bool TimelineStrip::dropOn(const QString& text, const std::optional<UUID>& target) {
    const auto dragged = droppedClip(text, target);
    if (dragged) model_.moveClip(*dragged, target);
    return dragged.has_value();
}

// Answers from indices_, which matches the timeline as of the last rebuild().
std::optional<size_t> TimelineStrip::indexOf(const UUID& clipID) const {
    const auto found = indices_.find(clipID);
    if (found == indices_.end()) return std::nullopt;
    return found->second;
}

ClipCard* TimelineStrip::card(const UUID& clipID) {
    if (const auto found = cards_.find(clipID); found != cards_.end()) return found->second;
    const auto index = indexOf(clipID);
    return index ? makeCard(*index) : nullptr;
}

std::vector<ClipCard*> TimelineStrip::cards() {
    std::vector<ClipCard*> ordered;
    for (const TimelineClip& clip : model_.timeline())
        if (ClipCard* c = card(clip.id)) ordered.push_back(c);
    return ordered;
}

std::vector<TransitionChip*> TimelineStrip::chips() {
    std::vector<TransitionChip*> ordered;
    const auto& timeline = model_.timeline();
    // Starts at 1 because chip i is the cut from clip i - 1 into clip i and is kept under clip i's
    // id. Three clips give two chips; one clip or none gives no chips.
    for (size_t i = 1; i < timeline.size(); ++i) {
        const auto found = chips_.find(timeline[i].id);
        ordered.push_back(found != chips_.end() ? found->second : makeChip(i));
    }
    return ordered;
}

// The drag carries the clip's id as plain text, which droppedClip() parses again on arrival. The
// QDrag takes ownership of the data and belongs to the strip, not to the card, which may be
// deleted while exec() runs its event loop.
void TimelineStrip::startDrag(const UUID& clipID, const QPixmap& picture) {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(clipID.text()));
    drag->setMimeData(data);
    drag->setPixmap(picture);
    drag->exec(Qt::MoveAction);
}

// Needs places_ to cover `index` already; place() fills it before showInView() asks for cards.
ClipCard* TimelineStrip::makeCard(size_t index) {
    auto* c = new ClipCard(model_, actions_, row_);
    c->setPictureHeld(holdPictures_);
    // Stored before refreshCard(), which finds the card through this map and would otherwise leave
    // it without its clip.
    cards_[model_.timeline()[index].id] = c;
    refreshCard(index);
    c->move(places_.cardLefts[index], rowTop);
    return c;
}

TransitionChip* TimelineStrip::makeChip(size_t index) {
    auto* chip = new TransitionChip(model_, row_);
    chip->setIndex(index);
    chips_[model_.timeline()[index].id] = chip;
    chip->move(chipPlace(places_, index, *chip));
    return chip;
}

void TimelineStrip::rebuild() {
    const auto& timeline = model_.timeline();
    // The index comes first: the two loops below use it to tell which widgets stay, and place()
    // reads it with at(), which throws for a card or chip whose clip is gone.
    indices_.clear();
    for (size_t i = 0; i < timeline.size(); ++i)
        indices_.emplace(timeline[i].id, i);
    // Drop the widgets of clips that are gone; keep the others by id.
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (indices_.count(it->first)) {
            ++it;
            continue;
        }
        it->second->hide();
        // Deleted later, not now, because shown_ still points to the widget until showInView(),
        // reached through place() below, has replaced that list. Hiding it takes it off the row
        // meanwhile.
        it->second->deleteLater();
        it = cards_.erase(it);
    }
    for (auto it = chips_.begin(); it != chips_.end();) {
        // The first clip has no cut before it, so a clip moved to the front loses its chip. The
        // other chips stay and are told their new index.
        if (const auto index = indexOf(it->first); index && *index >= 1) {
            it->second->setIndex(*index);
            ++it;
            continue;
        }
        it->second->hide();
        it->second->deleteLater();
        it = chips_.erase(it);
    }
    refreshCards();
    place();
}

void TimelineStrip::place() {
    const auto& timeline = model_.timeline();
    std::vector<int> widths;
    widths.reserve(timeline.size());
    for (size_t i = 0; i < timeline.size(); ++i) {
        // plays_ dates from the last setTiming(), so clips past its end use their trimmed length
        // until the next one. A clip that plays 50 s gets a card 200 wide.
        const double plays = i < plays_.size() ? plays_[i] : timeline[i].end - timeline[i].start;
        widths.push_back(static_cast<int>(std::lround(timeline::cardWidth(plays))));
    }
    places_ = timeline::stripPlaces(widths);
    for (const auto& [id, c] : cards_)
        c->move(places_.cardLefts[indices_.at(id)], rowTop);
    for (const auto& [id, chip] : chips_)
        chip->move(chipPlace(places_, indices_.at(id), *chip));
    addSlot_->move(places_.addSlotLeft, rowTop);
    // The scroll area stretches the row to the viewport, so this minimum is what makes a long row
    // overflow and scroll.
    row_->setMinimumWidth(places_.width);
    showInView();
}

void TimelineStrip::showInView() {
    // A viewport's width either side is made ahead, so a scroll seldom waits for new cards.
    const int reach = viewport()->width();
    const int left = horizontalScrollBar()->value() - reach;
    // A viewport 500 wide scrolled to 800 asks for 300 to 1800: the visible 800 to 1300 and 500
    // more on either side.
    const auto [first, end] = places_.clipsBetween(left, left + 3 * reach);
    const auto& timeline = model_.timeline();
    std::vector<QWidget*> shown;
    for (size_t i = first; i < end; ++i) {
        if (i >= 1) {
            const auto chip = chips_.find(timeline[i].id);
            shown.push_back(chip != chips_.end() ? chip->second : makeChip(i));
        }
        shown.push_back(card(timeline[i].id));
    }
    shown.push_back(addSlot_);
    // Just the widgets shown last time are gone through, so the cost follows what is in view and
    // not the length of the timeline.
    for (QWidget* w : shown_)
        if (std::ranges::find(shown, w) == shown.end()) w->hide();
    // Qt leaves a child added to a visible parent hidden until it is shown, so new cards and chips
    // need this; for those already visible it changes nothing.
    for (QWidget* w : shown)
        w->show();
    shown_ = std::move(shown);
}

void TimelineStrip::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A wider viewport uncovers cards without moving the scroll bar, so no valueChanged would
    // bring them.
    showInView();
}

void TimelineStrip::refreshCards() {
    const auto& timeline = model_.timeline();
    for (size_t i = 0; i < timeline.size(); ++i)
        if (cards_.count(timeline[i].id)) refreshCard(i);
}

// Gathers what the card shows into one set of inputs and hands it over whole. Both early returns
// are ordinary cases: playing_ may point past a timeline that has shrunk, and a clip not yet
// scrolled to may have no card.
void TimelineStrip::refreshCard(size_t index) {
    const auto& timeline = model_.timeline();
    if (index >= timeline.size()) return;
    const auto found = cards_.find(timeline[index].id);
    if (found == cards_.end()) return;
    ClipCard::Inputs inputs;
    inputs.index = index;
    inputs.clip = timeline[index];
    inputs.plays = index < plays_.size() ? plays_[index] : timeline[index].end - timeline[index].start;
    inputs.selected = model_.selectedClipID() == timeline[index].id;
    if (playing_ == index) inputs.progress = timeline::cardProgress(timing_, index, playhead_);
    found->second->setInputs(std::move(inputs));
}

} // namespace vexa::app
