#pragma once

#include "Core/ClosedRange.h"

#include <QObject>
#include <QStringList>
#include <optional>

namespace vexa::app {

// Zoom and scroll of a trim strip: which stretch of a ride the strip, its ruler and
// its lanes show. Shared by the transport bar's zoom controls and the strip. Knows
// nothing of the ride: operations take its duration. Main thread only.
class TrimViewport : public QObject {
    Q_OBJECT

  public:
    explicit TrimViewport(QObject* parent = nullptr) : QObject(parent) {}

    // Length of the shown stretch; none shows the whole ride.
    std::optional<double> span() const { return span_; }
    // Ride time at the left edge while zoomed.
    double start() const { return start_; }
    void setSpanValue(std::optional<double> span);
    void setStart(double start);

    ClosedRange window(double duration) const;
    // Sets the span while `anchor` keeps its place on screen; spans below 3 s become
    // 3 s, spans of 98 % of the ride or more show the whole ride.
    void setSpan(std::optional<double> span, double anchor, double duration);
    // Zooms so the clip fills the middle two thirds, never to less than 10 s.
    void fit(ClosedRange clip, double duration);
    // Turns a page so that `time` is on screen.
    void reveal(double time, double duration);

  signals:
    void changed();

  private:
    std::optional<double> span_;
    double start_ = 0;
};

// The seconds of the first "--zoom=" launch argument, when it is a finite number.
std::optional<double> zoomLaunchOption(const QStringList& arguments);

} // namespace vexa::app
