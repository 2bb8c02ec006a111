#pragma once

#include <QWidget>

namespace vexa::app {

// A small capsule label with a symbol, on photo rows ("Photo", "GPS").
class PhotoBadge : public QWidget {
    Q_OBJECT
  public:
    PhotoBadge(const QString& text, const QString& symbol, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QPixmap icon_;
};

} // namespace vexa::app
