#pragma once

#include <QImage>
#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;

namespace vexa::app {

class AppModel;

// The logo or watermark over every clip and photo: choose an image, see it,
// place, size and fade it, or remove it. Every change goes through the
// model's setLogo, which also remembers it for new projects.
class LogoSection : public QWidget {
    Q_OBJECT

  public:
    explicit LogoSection(AppModel& model, QWidget* parent = nullptr);

    // Takes `file` as the logo once it reads as a picture (checked off the
    // main thread), keeping the place, size and opacity of the current logo;
    // otherwise reports it in the model's error.
    void choose(const QString& file);
    bool hasPreview() const { return !preview_.isNull(); }

  public slots:
    void refresh();
    void openChooser();

  private:
    void loadPreview();

    AppModel& model_;
    QImage preview_;
    std::string previewPath_;
    int previewRequest_ = 0;

    QWidget* empty_ = nullptr;
    QWidget* chosen_ = nullptr;
    QLabel* thumbnail_ = nullptr;
    QLabel* fileName_ = nullptr;
    QWidget* missing_ = nullptr;
    QComboBox* position_ = nullptr;
    QSlider* size_ = nullptr;
    QSlider* opacity_ = nullptr;
};

} // namespace vexa::app
