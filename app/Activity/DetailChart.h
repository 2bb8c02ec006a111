#pragma once

#include "RideData/ActivityAligner.h"
#include "app/Core/CachedLayer.h"

#include <QWidget>
#include <array>
#include <optional>
#include <tuple>
#include <vector>

namespace vexa::app {

// The clip's own stretch at one sample a second: the camera signal the match
// uses (blue) against the activity's reference for the same signal read at
// the working offset (green), over a time grid. It holds only its inputs.
class DetailChart : public QWidget {
    Q_OBJECT
  public:
    struct Inputs {
        std::optional<std::vector<double>> camera; // one value per second of the recording
        ActivityAligner::Reference reference;      // one value per second of the activity
        std::optional<ActivityAligner::MatchKind> kind;
        double offset = 0;   // seconds from the activity's start to the ride's time zero
        double duration = 0; // the recording's length, seconds
    };

    explicit DetailChart(QWidget* parent = nullptr);

    void set(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    QSize sizeHint() const override { return {700, 140}; }

    // Seconds between grid lines: the first of 5 … 600 s giving at most 8
    // lines, else 1200 s; none for a negative or non-finite duration.
    static std::optional<double> gridStep(double duration);
    // The grid's times from 0 to the duration.
    static std::vector<double> gridTimes(double duration);
    // The value at index min(count − 1, ⌊count × 0.98⌋) of the sorted values; 0 for none.
    static double p98(std::vector<double> values);
    // The reference read at offset + j + 0.5 for each camera second j; NaN where it has no data.
    static std::vector<double> referenceAtCamera(const ActivityAligner::Reference& reference, double offset,
                                                 size_t count);

    // Both lines in canvas coordinates; a non-finite value breaks a line.
    struct Lines {
        std::vector<std::vector<QPointF>> camera;
        std::vector<std::vector<QPointF>> reference;
    };
    static Lines lines(const Inputs& inputs, double width, double height);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    Inputs inputs_;
    // What a drag leaves as it is: the grid, and the camera's line unless the scale changes.
    CachedLayer<double> gridLayer_;
    CachedLayer<std::tuple<std::optional<std::vector<double>>, std::optional<ActivityAligner::MatchKind>,
                           std::array<double, 5>>>
        cameraLayer_;
};

} // namespace vexa::app
