#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vexa::app {

class AppModel;
class OverlayInspector;

// The Compare workspace's inspector: how the rides play (mode with what it
// means, layout, whose sound), the riders' names, written as they are typed,
// and the overlay in its two-rider form.
class CompareInspector : public QWidget {
    Q_OBJECT

  public:
    explicit CompareInspector(AppModel& model, QWidget* parent = nullptr);

    QComboBox* mode() const { return mode_; }
    QLabel* modeCaption() const { return modeCaption_; }
    QComboBox* layoutChoice() const { return layout_; }
    QComboBox* audio() const { return audio_; }
    QLineEdit* nameA() const { return nameA_; }
    QLineEdit* nameB() const { return nameB_; }

  private:
    void refresh();

    AppModel& model_;
    QComboBox* mode_ = nullptr;
    QLabel* modeCaption_ = nullptr;
    QComboBox* layout_ = nullptr;
    QComboBox* audio_ = nullptr;
    QLineEdit* nameA_ = nullptr;
    QLineEdit* nameB_ = nullptr;
    OverlayInspector* overlay_ = nullptr;
};

} // namespace vexa::app
