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
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <set>

namespace vexa::app {

namespace {

// The dashed place after the last card: a click goes to Edit, a dropped card moves to the end.
class AddSlot : public QWidget {
  public:
    AddSlot(std::function<void()> onClick, std::function<bool(const QString&)> onDrop, QWidget* parent)
        : QWidget(parent), onClick_(std::move(onClick)), onDrop_(std::move(onDrop)) {
        setFixedSize(60, 96);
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
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        symbolIcon(QStringLiteral("plus"), InspectStyle::secondaryColor(this))
            .paint(&painter, QRect(width() / 2 - 8, height() / 2 - 8, 16, 16));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onClick_();
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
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
    if (!dragged || dragged == target) return std::nullopt;
    return dragged;
}

void openInEdit(AppModel& model, const TimelineClip& clip) {
    if (const PhotoItem* photo = model.photo(clip.sourceID)) {
        model.setSelectedPhotoID(photo->id());
    } else {
        model.setListSelection(clip.sourceID);
        if (RideItem* ride = model.item(clip.sourceID)) ride->setClip(clip.range());
    }
    if (model.mode() != WorkspaceMode::edit) model.setMode(WorkspaceMode::edit);
}

TimelineStrip::TimelineStrip(AppModel& model, std::function<void(const UUID&)> onSelect, QWidget* parent,
                             bool holdPictures)
    : QScrollArea(parent), model_(model), onSelect_(std::move(onSelect)), timing_({}, {}),
      holdPictures_(holdPictures) {
    setFixedHeight(118 + horizontalScrollBar()->sizeHint().height());
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row_ = new QWidget(this);
    layout_ = new QHBoxLayout(row_);
    layout_->setContentsMargins(12, 10, 12, 10);
    layout_->setSpacing(6);
    layout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    addSlot_ = new AddSlot(
        [this] {
            if (model_.mode() != WorkspaceMode::edit) model_.setMode(WorkspaceMode::edit);
        },
        [this](const QString& text) { return dropOn(text, std::nullopt); }, row_);
    setWidget(row_);
    glide_ = new QVariantAnimation(this);
    glide_->setDuration(250);
    glide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(glide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { horizontalScrollBar()->setValue(value.toInt()); });
    connect(&model_, &AppModel::timelineChanged, this, &TimelineStrip::rebuild);
    connect(&model_, &AppModel::selectedClipIDChanged, this, &TimelineStrip::refreshCards);
    rebuild();
}

void TimelineStrip::letPicturesLoad() {
    if (!holdPictures_) return;
    holdPictures_ = false;
    for (ClipCard* c : cards())
        c->setPictureHeld(false);
}

void TimelineStrip::setTiming(MontageClipTiming timing) {
    timing_ = std::move(timing);
    plays_ = timeline::clipPlays(model_);
    refreshCards();
}

void TimelineStrip::setPlayhead(double playhead) {
    playhead_ = playhead;
    const std::optional<size_t> playing = timing_.clipAt(playhead_);
    const bool moved = playing != playing_;
    playing_ = playing;
    refreshCards();
    // Follows the playing clip, scrolling as little as shows its card.
    if (moved && playing && *playing < model_.timeline().size())
        if (ClipCard* shown = card(model_.timeline()[*playing].id)) scrollTo(shown);
}

void TimelineStrip::scrollTo(QWidget* shown) {
    constexpr int margin = 12;
    QScrollBar* bar = horizontalScrollBar();
    const QRect place(shown->mapTo(row_, QPoint(0, 0)), shown->size());
    // The animation's own end, while one runs, so a second follow starts from where the first goes.
    const int from =
        glide_->state() == QAbstractAnimation::Running ? glide_->endValue().toInt() : bar->value();
    int target = from;
    if (place.left() - margin < target)
        target = place.left() - margin;
    else if (place.right() + margin >= target + viewport()->width())
        target = place.right() + margin + 1 - viewport()->width();
    target = std::clamp(target, bar->minimum(), bar->maximum());
    if (target == from) return;
    glide_->stop();
    glide_->setStartValue(bar->value());
    glide_->setEndValue(target);
    glide_->start();
}

bool TimelineStrip::dropOn(const QString& text, const std::optional<UUID>& target) {
    const auto dragged = droppedClip(text, target);
    if (dragged) model_.moveClip(*dragged, target);
    return dragged.has_value();
}

ClipCard* TimelineStrip::card(const UUID& clipID) const {
    const auto found = cards_.find(clipID);
    return found == cards_.end() ? nullptr : found->second;
}

std::vector<ClipCard*> TimelineStrip::cards() const {
    std::vector<ClipCard*> ordered;
    for (const TimelineClip& clip : model_.timeline())
        if (ClipCard* c = card(clip.id)) ordered.push_back(c);
    return ordered;
}

std::vector<TransitionChip*> TimelineStrip::chips() const {
    std::vector<TransitionChip*> ordered;
    const auto& timeline = model_.timeline();
    for (size_t i = 1; i < timeline.size(); ++i)
        if (const auto found = chips_.find(timeline[i].id); found != chips_.end())
            ordered.push_back(found->second);
    return ordered;
}

void TimelineStrip::startDrag(const UUID& clipID, const QPixmap& picture) {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(clipID.text()));
    drag->setMimeData(data);
    drag->setPixmap(picture);
    drag->exec(Qt::MoveAction);
}

void TimelineStrip::rebuild() {
    const auto& timeline = model_.timeline();
    // Drop the widgets of clips that are gone; keep the others by id.
    std::set<UUID> present;
    for (const TimelineClip& clip : timeline)
        present.insert(clip.id);
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        it->second->deleteLater();
        it = cards_.erase(it);
    }
    for (auto it = chips_.begin(); it != chips_.end();) {
        if (present.count(it->first) && !timeline.empty() && timeline.front().id != it->first) {
            ++it;
            continue;
        }
        it->second->deleteLater();
        it = chips_.erase(it);
    }
    // Taking an item out of a layout hands it to us; the widgets it held stay.
    while (QLayoutItem* item = layout_->takeAt(0))
        delete item;
    CardActions actions{
        onSelect_,
        [this](const QString& text, const std::optional<UUID>& target) { return dropOn(text, target); },
        [this](const UUID& clipID) {
            for (const TimelineClip& clip : model_.timeline())
                if (clip.id == clipID) return openInEdit(model_, clip);
        },
        [this](const UUID& clipID, const QPixmap& picture) {
            // Out of the card's own handler: the drag's event loop may rebuild
            // the strip and delete the card.
            QTimer::singleShot(0, this, [this, clipID, picture] { startDrag(clipID, picture); });
        },
    };
    for (size_t i = 0; i < timeline.size(); ++i) {
        const UUID& id = timeline[i].id;
        if (i >= 1) {
            TransitionChip*& chip = chips_[id];
            if (!chip) chip = new TransitionChip(model_, row_);
            chip->setIndex(i);
            layout_->addWidget(chip);
        }
        ClipCard*& c = cards_[id];
        if (!c) {
            c = new ClipCard(model_, actions, row_);
            c->setPictureHeld(holdPictures_);
        }
        layout_->addWidget(c);
    }
    layout_->addWidget(addSlot_);
    layout_->addStretch(1);
    refreshCards();
}

void TimelineStrip::refreshCards() {
    const auto& timeline = model_.timeline();
    const auto& selected = model_.selectedClipID();
    for (size_t i = 0; i < timeline.size(); ++i) {
        ClipCard* c = card(timeline[i].id);
        if (!c) continue;
        ClipCard::Inputs inputs;
        inputs.index = i;
        inputs.clip = timeline[i];
        inputs.plays = i < plays_.size() ? plays_[i] : timeline[i].end - timeline[i].start;
        inputs.selected = selected == timeline[i].id;
        if (playing_ == i) inputs.progress = timeline::cardProgress(timing_, i, playhead_);
        c->setInputs(std::move(inputs));
    }
}

} // namespace vexa::app
