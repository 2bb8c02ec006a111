#pragma once

#include "Activity/Activity.h"
#include "app/Core/CachedLayer.h"

#include <QPainterPath>
#include <QWidget>
#include <memory>
#include <vector>

namespace vexa::app {

// The whole activity as a filled profile (elevation when it has it, else
// speed) with one bar per clip lined up with it, the clip being aligned on top
// and outlined. It holds only its inputs; gestures belong to its host.
class OverviewChart : public QWidget {
    Q_OBJECT
  public:
    struct Clip {
        double offset = 0;   // seconds from the activity's start to the ride's time zero
        double duration = 0; // the camera recording's length
        bool current = false;
    };

    explicit OverviewChart(QWidget* parent = nullptr);

    void set(std::shared_ptr<const Activity> activity, std::vector<Clip> clips);
    QSize sizeHint() const override { return {700, 54}; }

    // The activity's length for drawing: 1 s at least.
    static double drawnDuration(const Activity& activity);
    // The profile's closed area in a `width` × `height` canvas; empty when
    // fewer than two samples are finite or all are equal.
    static QPainterPath profile(const Activity& activity, double width, double height);
    // The clip bars in drawing order (others first, the current one last).
    struct Bar {
        QRectF rect;
        bool current = false;
    };
    static std::vector<Bar> bars(double activityDuration, const std::vector<Clip>& clips, double width,
                                 double height);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    std::shared_ptr<const Activity> activity_;
    std::vector<Clip> clips_;
    // The background and profile, which a drag leaves as they are.
    CachedLayer<std::shared_ptr<const Activity>> profileLayer_;
};

} // namespace vexa::app
