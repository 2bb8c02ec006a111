#pragma once

#include <QWidget>
#include <vector>

class QLabel;

namespace vexa {
struct ActivityAlignment;
}

namespace vexa::app {

class ActivityItem;
class AppModel;
class CoverageBar;

// One activity file in the sidebar: its name, summary and channels, the bar of
// the clips lined up with it and a line that counts them and asks for a check
// when one needs it. Everything follows the model.
class ActivityRow : public QWidget {
    Q_OBJECT
  public:
    ActivityRow(AppModel& model, ActivityItem& item, QWidget* parent = nullptr);

    // The status line of `alignments` lined-up clips, and whether it warns.
    struct Status {
        QString text;
        bool warns = false;
    };
    static Status status(const std::vector<ActivityAlignment>& alignments);

  private:
    void refresh();

    AppModel& model_;
    ActivityItem& item_;
    QLabel* name_;
    QLabel* summary_;
    QLabel* metrics_;
    CoverageBar* coverage_;
    QLabel* status_;
};

} // namespace vexa::app
