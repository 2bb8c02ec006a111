#include "Activity/ActivityColumn.h"

#include <bit>
#include <cmath>

namespace vexa {

namespace {

// A value is `step / unit + shift` (or `step * unit + shift`), computed as
// the readers compute it, so the value read back is the one they made.
struct Unit {
    double unit;
    double shift;
    bool divides;

    double step(double value) const {
        return std::nearbyint(divides ? (value - shift) * unit : (value - shift) / unit);
    }
    double value(std::int32_t step) const { return ActivityColumn::valueOfStep(step, unit, shift, divides); }
};

// Whole numbers; FIT positions in semicircles; FIT altitude in fifths of a
// metre above -500 m; decimals of up to seven digits, as text files write
// them and FIT scales speed, distance and grade; binary fractions, as FIT
// packs cadence and distance.
constexpr Unit units[] = {
    {1, 0, true},    {180.0 / 2147483648.0, 0, false},
    {5, -500, true}, {10, 0, true},
    {100, 0, true},  {1000, 0, true},
    {1e4, 0, true},  {1e5, 0, true},
    {1e6, 0, true},  {1e7, 0, true},
    {128, 0, true},
};

constexpr std::int32_t noStep = ActivityColumn::noStep;

bool readsBack(const Unit& unit, double value) {
    if (std::isnan(value)) return true;
    const double step = unit.step(value);
    return step > double(noStep) && step <= double(std::numeric_limits<std::int32_t>::max()) &&
           std::bit_cast<std::uint64_t>(unit.value(std::int32_t(step))) ==
               std::bit_cast<std::uint64_t>(value);
}

} // namespace

ActivityColumn::ActivityColumn(const std::vector<double>& values) : size_(values.size()) {
    if (values.empty()) return;
    for (const Unit& unit : units) {
        if (!std::all_of(values.begin(), values.end(), [&](double value) { return readsBack(unit, value); }))
            continue;
        std::shared_ptr<std::int32_t[]> steps(new std::int32_t[size_]);
        for (std::size_t row = 0; row < size_; ++row)
            steps[row] = std::isnan(values[row]) ? noStep : std::int32_t(unit.step(values[row]));
        steps_ = steps.get();
        storage_ = std::move(steps);
        unit_ = unit.unit;
        shift_ = unit.shift;
        divides_ = unit.divides;
        return;
    }
    std::shared_ptr<double[]> kept(new double[size_]);
    std::copy(values.begin(), values.end(), kept.get());
    values_ = kept.get();
    storage_ = std::move(kept);
}

std::size_t ActivityColumn::storedBytes() const {
    return size_ * (values_ ? sizeof(double) : sizeof(std::int32_t));
}

} // namespace vexa
