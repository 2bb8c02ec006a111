#pragma once

#include <QIcon>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// The app's window before a workspace is chosen in it: 1920 × 1080, shown and
// painted, so the process has set up its fonts, read the icon theme and filled
// the window's back buffer, as the app has by the time a rider picks a workspace.
// A workspace placed in it is then made and shown as the app's window makes it.
namespace vexa::bench {

class HostWindow : public QWidget {
  public:
    HostWindow() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* before = new QWidget(this);
        auto* row = new QVBoxLayout(before);
        row->addWidget(new QLabel(QStringLiteral("Rides, photos and music"), before));
        auto* button = new QToolButton(before);
        button->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
        row->addWidget(button);
        row->addStretch();
        layout->addWidget(before);
        before_ = before;
        resize(1920, 1080);
        show();
        (void)QTest::qWaitForWindowExposed(this);
        repaint();
    }

    // Shows `workspace` in place of what the window showed before.
    void place(QWidget& workspace) {
        before_->hide();
        layout()->addWidget(&workspace);
        workspace.show();
    }

  private:
    QWidget* before_;
};

} // namespace vexa::bench
