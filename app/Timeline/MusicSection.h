#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace vexa::app {

class AppModel;
class ElidedLabel;

// The song's loudness as bars, the part that plays framed in the accent colour;
// dragging moves where the song starts, within 0 … its length − 1 s.
class MusicWaveform : public QWidget {
    Q_OBJECT

  public:
    explicit MusicWaveform(std::function<void(double)> onSetStart, QWidget* parent = nullptr);

    void setInputs(std::vector<float> envelope, double duration, double start, double length);
    std::optional<double> dragOrigin() const { return dragOrigin_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QRect strip() const;
    void dragTo(double x);

    std::function<void(double)> onSetStart_;
    std::vector<float> envelope_;
    double duration_ = 0;
    double start_ = 0;
    double length_ = 0.5;
    std::optional<double> dragOrigin_;
    double pressX_ = 0;
};

// The "Music" section of the timeline's inspector: add a song, or while one loads
// its progress, or the song with its waveform, the cuts choice, its volume, the
// ride audio under it, its fade-out and when it runs out. Writes the model at once.
class MusicSection : public QWidget {
    Q_OBJECT

  public:
    explicit MusicSection(AppModel& model, QWidget* parent = nullptr);

    QPushButton* addButton() const { return add_; }
    QWidget* loadingRow() const { return loading_; }
    QWidget* songRows() const { return song_; }
    QLabel* nameLabel() const;
    QLabel* detailsLabel() const { return details_; }
    QLabel* startsAtLabel() const { return startsAt_; }
    QLabel* songLengthLabel() const { return songLength_; }
    MusicWaveform* waveform() const { return waveform_; }
    QComboBox* cutsPicker() const { return cuts_; }
    QLabel* volumeLabel() const { return volumeLabel_; }
    QLabel* rideVolumeLabel() const { return rideVolumeLabel_; }
    QLabel* fadeOutLabel() const { return fadeOutLabel_; }
    QSlider* fadeOutSlider() const { return fadeOut_; }
    QLabel* runOutLabel() const { return runOut_; }

  public slots:
    void refresh();

  private:
    QWidget* makeSongRows();
    template <class Change> void changeSettings(Change change);

    AppModel& model_;
    QWidget* empty_ = nullptr;
    QPushButton* add_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* song_ = nullptr;
    ElidedLabel* name_ = nullptr;
    QLabel* details_ = nullptr;
    MusicWaveform* waveform_ = nullptr;
    QLabel* startsAt_ = nullptr;
    QLabel* songLength_ = nullptr;
    QComboBox* cuts_ = nullptr;
    QLabel* volumeLabel_ = nullptr;
    QSlider* volume_ = nullptr;
    QLabel* rideVolumeLabel_ = nullptr;
    QSlider* rideVolume_ = nullptr;
    QLabel* fadeOutLabel_ = nullptr;
    QSlider* fadeOut_ = nullptr;
    QWidget* runOutRow_ = nullptr;
    QLabel* runOut_ = nullptr;
};

} // namespace vexa::app
