#pragma once

#include <QSizeF>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;

namespace vexa::app {

class PlayerView;
class PreviewPlayer;

// The box of a live preview: the player's picture at the output's shape on black, the
// overlays the workspace switches on laid exactly over the picture, a spinner while a
// first composition builds, and the text of a failed build.
class PreviewArea : public QWidget {
    Q_OBJECT

  public:
    PreviewArea(PreviewPlayer* player, QWidget* parent = nullptr);

    void setAspect(QSizeF aspect);
    void setBuilding(bool building);
    void setError(std::optional<QString> error);
    // Keeps `overlay` (a child made by the host) over the picture; the host shows and hides it.
    void addOverlay(QWidget* overlay);
    QRect pictureRect() const;
    PlayerView* playerView() const { return view_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void place();

    PlayerView* view_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* error_ = nullptr;
    std::vector<QWidget*> overlays_;
    QSizeF aspect_{16, 9};
};

} // namespace vexa::app
