#pragma once

#include <QObject>
#include <functional>
#include <optional>

namespace vexa::app {

// Redraws a paused preview frame at most 30 times a second. A call within 1/30 s of
// the last redraw schedules one trailing redraw 1/30 s later, which redraws with the
// values current when it fires, so the last change is always drawn. One throttle per
// player, owned beside it: destroying it drops the trailing redraw.
class RedrawThrottle : public QObject {
    Q_OBJECT

  public:
    using Clock = std::function<double()>; // seconds on a monotonic clock

    explicit RedrawThrottle(std::function<void()> redraw, QObject* parent = nullptr, Clock clock = {});

    void request();
    bool isPending() const { return pending_; }

    static constexpr double interval = 1.0 / 30;

  private:
    std::function<void()> redraw_;
    Clock clock_;
    std::optional<double> last_;
    bool pending_ = false;
};

} // namespace vexa::app
