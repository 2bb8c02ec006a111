#include "Lanes/MountTilt.h"

#include "Lanes/DataLane.h"

#include <array>
#include <cmath>

namespace vexa {

namespace {

// Rows visited at most, so a long ride costs no more than a short one.
constexpr size_t visitedRows = 4000;
constexpr double degreesPerRadian = 180 / 3.14159265358979323846;

using Vector = std::array<double, 3>;

Vector cross(const Vector& a, const Vector& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// v turned by the unit quaternion (w, q): v + w t + q × t with t = 2 (q × v).
Vector rotated(const Vector& v, double w, const Vector& q) {
    Vector t = cross(q, v);
    for (double& component : t)
        component *= 2;
    const Vector qt = cross(q, t);
    return {v[0] + w * t[0] + qt[0], v[1] + w * t[1] + qt[1], v[2] + w * t[2] + qt[2]};
}

bool finite(std::initializer_list<double> values) {
    for (double value : values)
        if (!std::isfinite(value)) return false;
    return true;
}

} // namespace

std::optional<double> mountTilt(const SensorData& data, std::optional<ClosedRange> range) {
    const SensorStream* gravity = data["GRAV"];
    if (!gravity || gravity->width() < 3 || gravity->count() == 0) return std::nullopt;
    const SensorStream* orientation = data["IORI"];
    if (orientation && (orientation->width() < 4 || orientation->count() != gravity->count()))
        orientation = nullptr;

    const size_t rows = gravity->count();
    const size_t step = rows >= visitedRows ? rows / visitedRows : 1;
    std::vector<float> angles, ys;
    for (size_t row = 0; row < rows; row += step) {
        const double time = gravity->times[row];
        if (range && !(time >= range->lower && time <= range->upper)) continue;
        Vector v{gravity->value(row, 0), gravity->value(row, 1), gravity->value(row, 2)};
        if (!finite({v[0], v[1], v[2]})) continue;
        if (orientation) {
            const double w = orientation->value(row, 0);
            const Vector q{orientation->value(row, 1), orientation->value(row, 2),
                           orientation->value(row, 3)};
            if (finite({w, q[0], q[1], q[2]})) v = rotated(v, w, q);
        }
        angles.push_back(static_cast<float>(std::atan2(v[0], std::hypot(v[1], v[2])) * degreesPerRadian));
        ys.push_back(static_cast<float>(v[1]));
    }
    if (angles.size() < 10) return std::nullopt;
    const double tilt = *DataLanes::percentile(angles, 0.5);
    // A camera mounted upside down sees gravity the other way round.
    return *DataLanes::percentile(ys, 0.5) < 0 ? -tilt : tilt;
}

} // namespace vexa
