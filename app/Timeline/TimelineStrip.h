#pragma once

#include "Core/UUID.h"
#include "Render/MontageClipTiming.h"
#include "app/Timeline/ClipCard.h"
#include "app/Timeline/StripPlaces.h"

#include <QScrollArea>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QPixmap;
class QVariantAnimation;

namespace vexa::app {

class AppModel;
class TransitionChip;
struct TimelineClip;

// Which clip a drop of `text` moves, or none to refuse it: text that is no clip id,
// or a card dropped on itself (`target` none: the add slot, which takes any id).
std::optional<UUID> droppedClip(const QString& text, const std::optional<UUID>& target);

// Selects a clip's source for the Edit workspace (a ride's In and Out set to the
// clip) and switches there.
void openInEdit(AppModel& model, const TimelineClip& clip);

// The row of the timeline's clips: a card per clip in order with a transition chip
// before every card but the first, and an add slot at the end. It marks the selected
// and the playing clip, follows the playing clip, selects on a click and reorders by
// drag and drop. Cards and chips are made as they first come into view (or are
// asked for) and kept by clip id, so a moved card keeps its picture; those out of
// view are hidden, so an hour of short clips costs the window what it shows.
// A strip made holding its pictures loads none until let go.
class TimelineStrip : public QScrollArea {
    Q_OBJECT

  public:
    TimelineStrip(AppModel& model, std::function<void(const UUID&)> onSelect, QWidget* parent = nullptr,
                  bool holdPictures = false);

    // The cards load their pictures from now on.
    void letPicturesLoad();

    // The clips as the model holds them, at the montage's timing.
    void setTiming(MontageClipTiming timing);
    void setPlayhead(double playhead);

    // A drop of `text` on the card of `target`, or on the add slot (none); true when taken.
    bool dropOn(const QString& text, const std::optional<UUID>& target);

    // The clip's card, made now if it was not yet; none for a clip not in the timeline.
    ClipCard* card(const UUID& clipID);
    // Every clip's card and chip in order, all made.
    std::vector<ClipCard*> cards();
    std::vector<TransitionChip*> chips();
    QWidget* addSlot() const { return addSlot_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void startDrag(const UUID& clipID, const QPixmap& picture);
    void rebuild();
    // Lays the row out at the cards' widths and shows what is in view.
    void place();
    void showInView();
    void refreshCards();
    void refreshCard(size_t index);
    ClipCard* makeCard(size_t index);
    TransitionChip* makeChip(size_t index);
    std::optional<size_t> indexOf(const UUID& clipID) const;
    // Glides to the least scroll that shows `shown` (in the row) with a margin.
    void scrollTo(const QRect& shown);

    AppModel& model_;
    std::function<void(const UUID&)> onSelect_;
    MontageClipTiming timing_;
    std::vector<double> plays_; // per clip, as the cards tell it
    double playhead_ = 0;
    std::optional<size_t> playing_;
    bool holdPictures_ = false;
    CardActions actions_;
    timeline::StripPlaces places_;
    std::map<UUID, size_t> indices_; // of the timeline's clips
    QWidget* row_ = nullptr;
    QWidget* addSlot_ = nullptr;
    std::vector<QWidget*> shown_;
    QVariantAnimation* glide_ = nullptr;
    std::map<UUID, ClipCard*> cards_;
    std::map<UUID, TransitionChip*> chips_; // by the clip the cut leads into
};

} // namespace vexa::app
