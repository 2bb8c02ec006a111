#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace vexa::app {

class AppModel;
class RideItem;

// The row under the transport: In and Out from the playhead, the clip's length and
// distance, whether it is on the timeline, and play, clear and add-to-timeline.
class ClipBar : public QWidget {
    Q_OBJECT

  public:
    struct Actions {
        std::function<void()> setIn;
        std::function<void()> setOut;
        std::function<void()> playClip;
    };

    ClipBar(AppModel& model, RideItem& item, Actions actions, QWidget* parent = nullptr);

    // The clip's keys, on the workspace that shows the bar.
    void addKeys(QWidget& workspace);

    // Reads the marks, the timeline and the units again.
    void refresh();
    QString inText() const;
    QString outText() const;
    QString summaryText() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setCompact(bool compact);

    AppModel& model_;
    QPointer<RideItem> item_;
    Actions actions_;
    QLabel* inLabel_ = nullptr;
    QLabel* outLabel_ = nullptr;
    QLabel* lengthLabel_ = nullptr;
    QToolButton* badge_ = nullptr;
    QPushButton* setIn_ = nullptr;
    QPushButton* setOut_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* add_ = nullptr;
    bool compact_ = false;
};

} // namespace vexa::app
