#pragma once

#include <QImage>
#include <QWidget>

namespace vexa::app {

// A 64×36 picture with rounded corners, filled by the image with its aspect
// kept (the excess cut off), or a quiet grey box until the image arrives.
class ThumbnailBox : public QWidget {
    Q_OBJECT
  public:
    explicit ThumbnailBox(QWidget* parent = nullptr);

    static constexpr QSize boxSize{64, 36};

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
    QPixmap scaled_;
};

} // namespace vexa::app
