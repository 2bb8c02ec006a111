#pragma once

#include <QLabel>

class QPropertyAnimation;
class QGraphicsOpacityEffect;

namespace vexa::app {

// The short confirmation at the bottom of the workspace: a capsule that slides
// in from the bottom edge and fades, 24 pixels clear of it. It shows the
// model's toast; the model clears it.
class ToastBanner : public QLabel {
    Q_OBJECT
  public:
    explicit ToastBanner(QWidget* parent);

    void showText(const std::optional<QString>& text);
    // Keeps the banner centred at the bottom of its parent.
    void place();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPoint restingPosition() const;
    void animate(bool in);

    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* slide_;
    QPropertyAnimation* fade_;
};

} // namespace vexa::app
