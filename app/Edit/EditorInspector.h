#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QStackedLayout;
class QTabBar;
class QTimer;

namespace vexa::app {

class AppModel;
class RideItem;

// The Edit workspace's inspector column: a tab bar bound to the model's chosen tab and
// the chosen tab's panel for the ride being edited. A panel is made fresh whenever its
// tab is chosen, so its own view state starts anew. The Adjust tab's looks show the
// middle of the clip, following In and Out once they rest.
class EditorInspector : public QWidget {
    Q_OBJECT

  public:
    // What fills the Engine tab (the window passes in the engine workspace's
    // panel): a panel for the ride, given a getter of the playhead.
    using EngineTab =
        std::function<QWidget*(AppModel&, RideItem&, std::function<double()> playhead, QWidget* parent)>;

    // `engineTab` must be set: every inspector has its Engine tab.
    EditorInspector(AppModel& model, RideItem& item, EngineTab engineTab, QWidget* parent = nullptr);

    // The Data tab's rows follow it.
    void setPlayhead(double seconds);
    QWidget* panel() const { return panel_; }

  private:
    void showTab();
    QWidget* makePanel();
    // The middle of the clip as it is now.
    std::function<void(QObject*, std::function<void(std::optional<QImage>)>)> clipPoster() const;

    AppModel& model_;
    QPointer<RideItem> item_;
    EngineTab engineTab_;
    double playhead_ = 0;
    QTabBar* tabs_ = nullptr;
    QWidget* panel_ = nullptr;
    QTimer* clipMoved_ = nullptr;
};

} // namespace vexa::app
