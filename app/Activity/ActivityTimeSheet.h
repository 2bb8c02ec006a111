#pragma once

#include "Core/Date.h"

#include <QDialog>
#include <QPointer>

class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace vexa::app {

class ActivityItem;
class AppModel;

// The sheet where the user states when an activity really started, for a
// device that recorded the wrong date or time zone. Apply stores the whole
// difference from the recorded start as the activity's time shift and lines
// its clips up again; the sheet closes without waiting.
class ActivityTimeSheet : public QDialog {
    Q_OBJECT
  public:
    ActivityTimeSheet(AppModel& model, ActivityItem& item, QWidget* parent = nullptr);

    // Shows the sheet over `window` while the model names an activity to
    // adjust, and clears the request when it closes.
    static void presentRequests(AppModel& model, QWidget* window);

    Date start() const { return start_; }
    void setStart(Date start);
    // The edited start minus the recorded start, seconds.
    double shift() const;

    // "−1 d", "+1 h", "+1 m", "−1 s": the title of a shift button.
    static QString label(double step);

  private:
    void apply();
    void refresh();

    AppModel& model_;
    QPointer<ActivityItem> item_;
    Date start_;
    QDateTimeEdit* edit_;
    QLabel* recorded_;
    QLabel* shiftText_;
    QPushButton* reset_;
};

} // namespace vexa::app
