#pragma once

#include <QAbstractButton>
#include <QImage>

namespace vexa::app {

// One look in the gallery: its thumbnail (or a plain fill until one is made)
// and its name; the chosen look is outlined.
class LookTile : public QAbstractButton {
    Q_OBJECT

  public:
    LookTile(QString id, QString name, QWidget* parent = nullptr);

    const QString& id() const { return id_; }
    void setImage(QImage image);
    bool hasImage() const { return !image_.isNull(); }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    // A tile's height in `widget`'s font, the same for every tile.
    static int heightIn(const QWidget& widget);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {72, sizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString id_;
    QImage image_;
    bool selected_ = false;
};

} // namespace vexa::app
