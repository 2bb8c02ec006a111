#include "app/Window/ContentView.h"

#include "app/Window/FileMenu.h"
#include "app/Window/LaunchTask.h"
#include "app/Window/ModePicker.h"
#include "app/Window/WorkspacePlaceholder.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace vexa::app {

ContentView::ContentView(LaunchOptions options, QWidget* parent)
    : QMainWindow(parent), launch_(new LaunchTask(std::move(options), *this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Vexa Editor"));
    setMinimumSize(minimumWindowSize);
    resize(minimumWindowSize);
    buildMenus();
    buildToolbar();
    buildSplit();
}

void ContentView::buildMenus() {
    QMenu* file = addFileMenu(*menuBar());
    file->addSeparator();
    QAction* quit = file->addAction(QIcon::fromTheme(QStringLiteral("application-exit")), tr("Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
}

void ContentView::buildToolbar() {
    auto* toolbar = addToolBar(tr("Mode"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setVisible(false);
    auto spacer = [toolbar] {
        auto* space = new QWidget(toolbar);
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return space;
    };
    modePicker_ = new ModePicker({tr("Edit"), tr("Timeline"), tr("Compare"), tr("Publish")}, toolbar);
    toolbar->addWidget(spacer());
    toolbar->addWidget(modePicker_);
    toolbar->addWidget(spacer());
    connect(modePicker_, &ModePicker::chosen, this,
            [this](int segment) { setWorkspace(Workspace(segment)); });
}

void ContentView::buildSplit() {
    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setObjectName(QStringLiteral("split"));
    split_->setChildrenCollapsible(false);
    auto* sidebar = new QWidget(split_);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(240);
    auto* sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->addWidget(new QLabel(tr("Media"), sidebar));
    sidebarLayout->addStretch();

    workspaces_ = new QStackedWidget(split_);
    workspaces_->setObjectName(QStringLiteral("workspace"));
    for (const QString& name : {tr("Edit"), tr("Timeline"), tr("Compare"), tr("Publish")})
        workspaces_->addWidget(new WorkspacePlaceholder(name, workspaces_));
    split_->addWidget(sidebar);
    split_->addWidget(workspaces_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setSizes({280, minimumWindowSize.width() - 280});
    setCentralWidget(split_);
    setWorkspace(Workspace::edit);
}

ContentView::Workspace ContentView::workspace() const {
    return Workspace(workspaces_->currentIndex());
}

void ContentView::setWorkspace(Workspace workspace) {
    workspaces_->setCurrentIndex(int(workspace));
    modePicker_->setCurrent(int(workspace));
}

void ContentView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (launched_) return;
    launched_ = true;
    // After the show has been handled, so the first step sees a laid-out window.
    QTimer::singleShot(0, launch_, &LaunchTask::start);
}

} // namespace vexa::app
