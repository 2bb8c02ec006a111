#pragma once

#include "Core/UUID.h"
#include "app/Core/TimelineClip.h"

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class QMenu;

namespace vexa::app {

class AppModel;

// What a card asks of its strip: select its clip, take a drop of dragged text
// (true when accepted), open its source in Edit, drag its clip showing its
// picture (the strip runs the drag: a change during it may delete the card).
struct CardActions {
    std::function<void(const UUID& clipID)> select;
    std::function<bool(const QString& text, const std::optional<UUID>& target)> drop;
    std::function<void(const UUID& clipID)> openInEdit;
    std::function<void(const UUID& clipID, const QPixmap& picture)> drag;
};

// One timeline clip on the strip: its source's picture with the clip's number, a
// progress bar while the preview plays it, the source's name with badges for a
// photo, its own colour and a length the beat changed, and how long it plays.
// Clicked it selects; dragged it carries its clip's id; its menu moves, duplicates,
// opens in Edit and deletes. It loads its picture off the main thread, again only
// for another source or another whole second of start, and not while held.
class ClipCard : public QWidget {
    Q_OBJECT

  public:
    struct Inputs {
        size_t index = 0;
        TimelineClip clip;
        double plays = 0; // seconds on the montage, after beat snapping
        bool selected = false;
        std::optional<double> progress; // the playing clip only
    };

    ClipCard(AppModel& model, CardActions actions, QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    // A held card waits to load its picture until let go, so more urgent work goes first.
    void setPictureHeld(bool held);
    bool hasThumbnail() const { return !thumb_.isNull(); }
    const QImage& thumbnail() const { return thumb_; }
    // What a picture is made to fill: the card's picture area in points, and
    // the screen's pixels to a point.
    struct Fill {
        QSize area;
        qreal pixelRatio = 1;
    };
    // `image` scaled to cover `fill` and in the format the screen paints
    // directly, made on a worker: a strip of many cards receiving their
    // pictures at once then only stores them on the main thread.
    static QImage cardPicture(QImage image, Fill fill);
    // Thumbnail loads started, for tests that count reloads.
    int thumbnailLoads() const { return loads_; }
    // The help text under a point: the badges have their own.
    QString helpAt(QPoint point) const;
    // The menu's actions, in order, for its items' texts and tests.
    QList<QAction*> menuActions();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

  private:
    struct ThumbKey {
        UUID source;
        int64_t start = 0; // whole seconds, truncated
        bool operator==(const ThumbKey&) const = default;
    };
    struct Badges {
        bool photo = false;
        std::optional<QString> adjusted; // tooltip
        std::optional<QString> beat;     // tooltip
    };
    Badges badges() const;
    QRect badgeRect(int slot) const; // slot 0 the rightmost badge before the length
    std::optional<int> progressEnd(std::optional<double> progress) const; // in pixels
    QRect pictureArea() const;
    void watchSource();
    void loadThumbnail();
    QMenu* menu();
    void takeThumbnail(uint64_t load, std::optional<QImage> image);

    AppModel& model_;
    CardActions actions_;
    Inputs inputs_;
    bool hasInputs_ = false;
    bool pictureHeld_ = false;
    QImage thumb_; // ready to paint as it is
    std::optional<ThumbKey> thumbKey_;
    uint64_t load_ = 0;
    int loads_ = 0;
    std::optional<QPoint> pressAt_;
    QMenu* menu_ = nullptr;
    QMetaObject::Connection sourceWatch_;
};

} // namespace vexa::app
