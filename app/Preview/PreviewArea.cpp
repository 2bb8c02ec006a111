/*
 * Lays out a preview box: a centred rectangle of the current aspect holds the player's view and
 * the overlays, while the spinner and the error box sit at the centre of the whole widget. A new
 * aspect, error text, overlay or widget size goes through place(), which computes the geometry
 * afresh from that state. A newly added overlay ends up beneath the spinner, and the error box is
 * raised above both.
 */
#include "app/Preview/PreviewArea.h"

#include "app/Preview/PlayerView.h"
#include "app/Preview/PreviewPlayer.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace vexa::app {

namespace {

// A large spinning arc while the first composition builds.
class Spinner final : public QWidget {
  public:
    explicit Spinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(48, 48);
        // Twelve steps of 30 degrees, 80 ms apart, make one turn in 960 ms. The timer runs only
        // between the show and hide events, so a hidden spinner costs nothing.
        connect(timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

  protected:
    void showEvent(QShowEvent*) override { timer_->start(80); }
    void hideEvent(QHideEvent*) override { timer_->stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 60), 4));
        painter.drawEllipse(rect().adjusted(4, 4, -4, -4));
        painter.setPen(QPen(QColor(255, 255, 255, 220), 4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
        // turns the arc clockwise: an angle_ of 30 starts at -480 and spans 1440, a quarter
        // circle.
        painter.drawArc(rect().adjusted(4, 4, -4, -4), -angle_ * 16, 90 * 16);
    }

  private:
    QTimer* timer_;
    int angle_ = 0;
};

} // namespace

PreviewArea::PreviewArea(PreviewPlayer* player, QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent() has to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(160, 90);
    view_ = new PlayerView(player, this);
    spinner_ = new Spinner(this);
    spinner_->hide();
    error_ = new QLabel(this);
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    error_->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 69, 58); background: rgba(0, 0, 0, 178);"
                                         " border-radius: 8px; padding: 12px; }"));
    error_->hide();
}

void PreviewArea::setAspect(QSizeF aspect) {
    // An empty or negative aspect is dropped and the last usable one stays.
    if (aspect.width() <= 0 || aspect.height() <= 0 || aspect == aspect_) return;
    aspect_ = aspect;
    place();
}

void PreviewArea::setBuilding(bool building) {
    spinner_->setVisible(building);
    if (building) error_->raise(); // the error box lies over the spinner
}

void PreviewArea::setError(std::optional<QString> error) {
    error_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
    error_->raise();
    place();
}

void PreviewArea::addOverlay(QWidget* overlay) {
    overlays_.push_back(overlay);
    overlay->setParent(this);
    place();
    spinner_->raise();
    error_->raise();
}

QRect PreviewArea::pictureRect() const {
    // Rounds outward to whole pixels, and place() gives the view and the overlays this same
    // rectangle.
    return PlayerView::fitted(aspect_, rect()).toAlignedRect();
}

void PreviewArea::place() {
    const QRect picture = pictureRect();
    view_->setGeometry(picture);
    for (QWidget* overlay : overlays_)
        overlay->setGeometry(picture);
    spinner_->move(rect().center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
    // A width of 400 gives 360, 1000 is capped at 520, and nothing goes below 100. The width is
    // fixed before adjustSize() because the height of wrapped text depends on it, and centring
    // needs both.
    const int errorWidth = std::min(width() - 40, 520);
    error_->setFixedWidth(std::max(errorWidth, 100));
    error_->adjustSize();
    error_->move(rect().center() - QPoint(error_->width() / 2, error_->height() / 2));
}

void PreviewArea::resizeEvent(QResizeEvent*) {
    place();
}

void PreviewArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

} // namespace vexa::app
