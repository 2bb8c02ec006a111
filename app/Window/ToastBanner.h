#pragma once

#include <QLabel>
#include <functional>

class QPropertyAnimation;
class QGraphicsOpacityEffect;

namespace vexa::app {

// The short confirmation: a capsule that fades in, centred in a stretch of
// its parent where there is nothing to click (its zone), and cut to fit it.
// It shows the model's toast; the model clears it.
class ToastBanner : public QLabel {
    Q_OBJECT
  public:
    // The free stretch, in the parent's coordinates, asked anew at every placing.
    using Zone = std::function<QRect()>;
    ToastBanner(QWidget* parent, Zone zone);

    void showText(const std::optional<QString>& text);
    // Keeps the banner centred in its zone.
    void place();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QRect restingGeometry();
    void animate(bool in);

    Zone zone_;
    QString full_;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* slide_;
    QPropertyAnimation* fade_;
};

} // namespace vexa::app
