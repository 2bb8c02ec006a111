#pragma once

#include "Core/UUID.h"
#include "Render/MontageClipTiming.h"

#include <QScrollArea>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QHBoxLayout;
class QPixmap;
class QVariantAnimation;

namespace vexa::app {

class AppModel;
class ClipCard;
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
// drag and drop. Cards and chips are kept by clip id, so a moved card keeps its picture.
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

    ClipCard* card(const UUID& clipID) const;
    std::vector<ClipCard*> cards() const;
    std::vector<TransitionChip*> chips() const;
    QWidget* addSlot() const { return addSlot_; }

  private:
    void startDrag(const UUID& clipID, const QPixmap& picture);
    void rebuild();
    void refreshCards();
    // Glides to the least scroll that shows `shown` with a margin.
    void scrollTo(QWidget* shown);

    AppModel& model_;
    std::function<void(const UUID&)> onSelect_;
    MontageClipTiming timing_;
    std::vector<double> plays_; // per clip, as the cards tell it
    double playhead_ = 0;
    std::optional<size_t> playing_;
    bool holdPictures_ = false;
    QWidget* row_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
    QWidget* addSlot_ = nullptr;
    QVariantAnimation* glide_ = nullptr;
    std::map<UUID, ClipCard*> cards_;
    std::map<UUID, TransitionChip*> chips_; // by the clip the cut leads into
};

} // namespace vexa::app
