#pragma once

#include "Core/UUID.h"
#include "app/Core/TimelineClip.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace vexa::app {

class AppModel;
class PhotoItem;
class PhotoTimingControls;
class RideItem;
class TrimStrip;

// The first line of a selected clip's editor: its number, its facts, a badge when
// the beat changes its length, and Adjust, Move left, Move right, Duplicate, Delete.
class ClipHeader : public QWidget {
    Q_OBJECT

  public:
    explicit ClipHeader(AppModel& model, QWidget* parent = nullptr);

    void setClip(size_t index, const TimelineClip& clip, const QString& detail);

    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QLabel* beatLabel() const { return beat_; }
    QToolButton* adjustButton() const { return adjust_; }
    QToolButton* leftButton() const { return left_; }
    QToolButton* rightButton() const { return right_; }
    QToolButton* duplicateButton() const { return duplicate_; }
    QToolButton* deleteButton() const { return delete_; }

  private:
    AppModel& model_;
    TimelineClip clip_;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* beat_ = nullptr;
    QToolButton* adjust_ = nullptr;
    QToolButton* left_ = nullptr;
    QToolButton* right_ = nullptr;
    QToolButton* duplicate_ = nullptr;
    QToolButton* delete_ = nullptr;
};

// The editor of a selected ride clip: its header over the ride's trim strip, zoomed
// onto the clip, whose handles write the clip's start and end (never the ride's own
// In and Out) as one change.
class ClipTrimmer : public QWidget {
    Q_OBJECT

  public:
    ClipTrimmer(AppModel& model, QWidget* parent = nullptr);

    void setClip(size_t index, const TimelineClip& clip, RideItem& item);
    ClipHeader* header() const { return header_; }
    TrimStrip* strip() const { return strip_; }

  private:
    AppModel& model_;
    UUID clipID_;
    QPointer<RideItem> item_;
    ClipHeader* header_ = nullptr;
    TrimStrip* strip_ = nullptr;
};

// The editor of a selected photo clip: its header over the photo timing controls,
// bound to this clip's length and slow zoom (the photo's own defaults stay).
class PhotoClipEditor : public QWidget {
    Q_OBJECT

  public:
    PhotoClipEditor(AppModel& model, QWidget* parent = nullptr);

    void setClip(size_t index, const TimelineClip& clip, PhotoItem& item);
    ClipHeader* header() const { return header_; }
    PhotoTimingControls* timing() const { return timing_; }

  private:
    const TimelineClip* clip() const;

    AppModel& model_;
    UUID clipID_;
    ClipHeader* header_ = nullptr;
    PhotoTimingControls* timing_ = nullptr;
};

} // namespace vexa::app
