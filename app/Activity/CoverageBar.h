#pragma once

#include "Activity/ActivityAlignment.h"

#include <QWidget>
#include <vector>

namespace vexa::app {

// A thin bar for an activity's whole duration with one span per clip lined
// up with it: green when the line-up is trusted, orange when it needs checking.
class CoverageBar : public QWidget {
    Q_OBJECT
  public:
    struct Clip {
        double duration = 0; // the camera recording's length, seconds
        ActivityAlignment alignment;
    };
    struct Span {
        double x = 0;
        double width = 0;
        bool needsCheck = false;
    };

    explicit CoverageBar(QWidget* parent = nullptr);

    void set(double activityDuration, std::vector<Clip> clips);
    const std::vector<Clip>& clips() const { return clips_; }
    QSize sizeHint() const override { return {120, 8}; }

    // Where each clip lies on a bar `width` wide: clamped to the activity,
    // at least 3 wide; an activity of 1 s or less counts as 1 s.
    static std::vector<Span> spans(double width, double activityDuration, const std::vector<Clip>& clips);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double duration_ = 0;
    std::vector<Clip> clips_;
};

} // namespace vexa::app
