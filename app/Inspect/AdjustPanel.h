#pragma once

#include "Core/UUID.h"
#include "Render/ImageAdjustments.h"
#include "Render/ImageLook.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vexa::app {

class AdjustSlider;
class AppModel;
class LookGrid;
class LookTile;

// The colour panel of one clip or photo: the scope (this item or the project
// look), Auto, the looks with thumbnails of the item, twelve grouped
// sliders, reset, copy and paste. Every control writes the model at once.
class AdjustPanel : public QWidget {
    Q_OBJECT

  public:
    // The item's own adjustments.
    struct Binding {
        std::function<ImageAdjustments()> get;
        std::function<void(const ImageAdjustments&)> set;
    };
    // Each calls `done` on the main thread, and only while `context` lives.
    using PosterAction =
        std::function<void(QObject* context, std::function<void(std::optional<QImage>)> done)>;
    using AutoAction =
        std::function<void(QObject* context, std::function<void(std::optional<ImageAdjustments>)> done)>;

    // `noun` is "clip" or "photo"; an empty `poster` gives the looks no
    // thumbnails, an empty `autoAction` no Auto button.
    AdjustPanel(AppModel& model, Binding own, QString noun, UUID sourceID, PosterAction poster,
                AutoAction autoAction, QWidget* parent = nullptr);

    // Shows another item: the note clears, the thumbnails are made again, and
    // what the earlier item's Auto or poster still delivers is dropped.
    void setSource(Binding own, UUID sourceID, PosterAction poster, AutoAction autoAction);
    // Shows the same item at another moment (a clip whose In or Out moved): the
    // thumbnails are made again from the new poster; the rest of the panel stays.
    void setPoster(PosterAction poster);

    // The set the controls edit: the project look in scope "All clips", the
    // item's own adjustments in "This clip".
    ImageAdjustments values() const;
    void set(const ImageAdjustments& values);

    std::optional<QString> note() const { return note_; }
    bool isAutoRunning() const { return autoRunning_; }
    const QHash<QString, QImage>& thumbnails() const { return thumbs_; }

  public slots:
    // Reads the model and the item again; the host calls it when the item's
    // adjustments change elsewhere.
    void refresh();
    void runAuto();
    void applyLook(const QString& id);
    // Keeps the colour values (not Straighten) as a saved look named `typed`.
    void saveLook(const QString& typed);
    void deleteLook(const QString& id);

  private:
    bool allClips() const;
    std::vector<ImageLook> looks() const;
    void setNote(std::optional<QString> note);
    void buildLooks();
    LookTile* makeTile(std::size_t index, QWidget* parent);
    void makeThumbnails();
    QWidget* makeScopeSection();
    QWidget* makeLooksSection();
    QWidget* makeSliderSections();
    QWidget* makeClipboardSection();
    void askLookName();

    AppModel& model_;
    Binding own_;
    QString noun_;
    UUID sourceID_;
    PosterAction poster_;
    AutoAction auto_;
    // Lives as long as the shown item: what is delivered for it is dropped
    // once it is deleted.
    QPointer<QObject> sourceToken_;
    std::vector<QString> thumbKey_;
    int thumbRequest_ = 0;

    bool autoRunning_ = false;
    std::optional<QString> note_;
    QHash<QString, QImage> thumbs_;

    QAbstractButton* thisItem_ = nullptr;
    QAbstractButton* allItems_ = nullptr;
    QLabel* scopeNote_ = nullptr;
    QPushButton* autoButton_ = nullptr;
    QLabel* autoSpinner_ = nullptr;
    QToolButton* beforeAfter_ = nullptr;
    QPushButton* reset_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    LookGrid* lookGrid_ = nullptr;
    // The looks the grid shows, in order, whether or not their tile is made.
    struct ShownLook {
        QString id, name;
        bool saved = false; // a saved look, which the rider may delete
        bool selected = false;
    };
    std::vector<ShownLook> shownLooks_;
    QPushButton* saveLook_ = nullptr;
    std::vector<AdjustSlider*> sliders_;
    QLabel* zoomNote_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* paste_ = nullptr;
};

} // namespace vexa::app
