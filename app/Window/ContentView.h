#pragma once

#include "app/Window/LaunchOptions.h"

#include <QMainWindow>

class QSplitter;
class QStackedWidget;

namespace vexa::app {

class LaunchTask;
class ModePicker;

// The main window: the sidebar of the project's media beside the workspace
// that the mode picker chooses. It runs the launch options once, when it is
// first shown.
class ContentView : public QMainWindow {
    Q_OBJECT
  public:
    enum class Workspace { edit, timeline, compare, publish };

    explicit ContentView(LaunchOptions options, QWidget* parent = nullptr);

    static constexpr QSize minimumWindowSize{1280, 760};

    Workspace workspace() const;
    void setWorkspace(Workspace workspace);
    LaunchTask& launchTask() { return *launch_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildMenus();
    void buildToolbar();
    void buildSplit();

    LaunchTask* launch_;
    ModePicker* modePicker_ = nullptr;
    QSplitter* split_ = nullptr;
    QStackedWidget* workspaces_ = nullptr;
    bool launched_ = false;
};

} // namespace vexa::app
