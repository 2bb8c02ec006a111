#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace vexa::app {

class AppModel;

// The overlay's look: units, map style, widget size, the average rule, the
// accent (rider A) and rider B colours, and the speedometer's scale.
class StyleSection : public QWidget {
    Q_OBJECT

  public:
    StyleSection(AppModel& model, bool compare, QWidget* parent = nullptr);

    // Says that the chosen map style's pictures need a tile server, while none is set.
    QLabel* mapNote() const { return mapNote_; }

  public slots:
    void refresh();
    // A colour chosen for the accent (also rider A), or for rider B.
    void pickAccent(const QColor& color);
    void pickRiderB(const QColor& color);

  private:
    QPushButton* colorButton(const QString& title, bool riderB);

    AppModel& model_;
    bool compare_;
    QComboBox* units_ = nullptr;
    QComboBox* map_ = nullptr;
    QLabel* mapNote_ = nullptr;
    QSlider* size_ = nullptr;
    QCheckBox* averageStops_ = nullptr;
    QPushButton* accent_ = nullptr;
    QPushButton* riderB_ = nullptr;
    QCheckBox* autoRange_ = nullptr;
    QWidget* scaleRow_ = nullptr;
    QLabel* scaleText_ = nullptr;
    QToolButton* down_ = nullptr;
    QToolButton* up_ = nullptr;
};

} // namespace vexa::app
