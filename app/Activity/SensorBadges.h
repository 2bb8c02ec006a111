#pragma once

#include <QWidget>
#include <optional>
#include <vector>

namespace vexa {
class Ride;
}

namespace vexa::app {

class WrappingLayout;

// The position and motion badges of a ride's sidebar row: where its position
// and speed come from, and whether the camera recorded accelerometer and
// gyroscope, with their rates in the help texts. Capsules that do not fit
// the row go whole to the next line.
class SensorBadges : public QWidget {
    Q_OBJECT
  public:
    enum class Tint { primary, secondary, orange };
    struct Badge {
        QString title;
        QString symbol;
        Tint tint = Tint::primary;
        QString help;
        bool operator==(const Badge&) const = default;
    };

    explicit SensorBadges(QWidget* parent = nullptr);

    // Shows the ride's badges; the same badges as shown leave the capsules be,
    // as a ride derived again with its line-up or motion lanes mostly has.
    void setRide(const Ride& ride);
    // How often the capsules were made again.
    int rebuilds() const { return rebuilds_; }

    // The badges of a ride in their order: position, then Accel and Gyro.
    static std::vector<Badge> badges(const Ride& ride);
    // "200 samples/s": `count` over the duration, a duration up to 1 s counting as 1 s.
    static QString rate(size_t count, double duration);

  private:
    WrappingLayout* layout_;
    std::optional<std::vector<Badge>> shown_;
    int rebuilds_ = 0;
};

} // namespace vexa::app
