#pragma once

#include <QColor>
#include <QWidget>

namespace vexa::app {

// A small capsule with a symbol and a short text, on sidebar rows: the photo,
// position, motion and line-up badges. Its tooltip is its help text. A badge
// with a click target shows the pointing hand and emits `clicked`.
class CapsuleBadge : public QWidget {
    Q_OBJECT
  public:
    // An invalid tint draws in the palette's secondary text colour.
    CapsuleBadge(const QString& text, const QString& symbol, QColor tint = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QColor tint() const { return tint_; }
    void set(const QString& text, const QString& symbol, QColor tint);
    void setClickable(bool clickable);
    QSize sizeHint() const override;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The tint, or secondary text, made to read on the capsule where it sits.
    QColor ink() const;
    QColor fill() const;

    QString text_;
    QString symbol_;
    QColor tint_;
    QPixmap icon_;
    bool clickable_ = false;
};

} // namespace vexa::app
