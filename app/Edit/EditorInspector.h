#pragma once

#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QTabBar;

namespace vexa::app {

class AppModel;
class RideItem;

// The Edit workspace's inspector column: a tab bar bound to the model's chosen tab and
// the chosen tab's panel for the ride being edited. A panel is made fresh whenever its
// tab is chosen, so its own view state starts anew.
class EditorInspector : public QWidget {
    Q_OBJECT

  public:
    EditorInspector(AppModel& model, RideItem& item, QWidget* parent = nullptr);

    // The Data tab's rows follow it.
    void setPlayhead(double seconds);
    QWidget* panel() const { return panel_; }

  private:
    void showTab();
    QWidget* makePanel();

    AppModel& model_;
    QPointer<RideItem> item_;
    double playhead_ = 0;
    QTabBar* tabs_ = nullptr;
    QWidget* panel_ = nullptr;
};

} // namespace vexa::app
