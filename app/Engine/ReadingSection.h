#pragma once

#include "Engine/EngineTuning.h"
#include "app/Engine/EngineSection.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace vexa::app {

// "Reading": the bike's RPM range, the three sliders, the two switches and
// "Restore Defaults", all editing the working copy.
class ReadingSection : public EngineSection {
    Q_OBJECT

  public:
    ReadingSection(AppModel& model, EngineWorkingCopy& copy, QWidget* parent = nullptr);
    void refresh() override;

  private:
    QSlider* slider(const QString& name, const QString& left, const QString& right, const QString& help,
                    double EngineTuning::*field, QVBoxLayout* column);
    QCheckBox* toggle(const QString& name, const QString& text, bool EngineTuning::*field,
                      QVBoxLayout* column);
    void readRange(QLineEdit* field);

    QWidget* range_;
    QLineEdit* idle_;
    QLineEdit* max_;
    QSlider* smoothing_;
    QSlider* gearTrust_;
    QSlider* readings_;
    QCheckBox* fill_;
    QCheckBox* talking_;
    QPushButton* restore_;
};

} // namespace vexa::app
