#pragma once

#include "platform/media/AudioMix.h"

#include <vector>

namespace vexa {

// A piecewise-linear volume curve over composition seconds. Two points at one
// time make a step: the first holds the value up to that time, the second the
// value from it on.
struct GainCurve {
    struct Point {
        double time = 0; // seconds
        double gain = 1; // linear factor
        bool operator==(const Point&) const = default;
    };
    std::vector<Point> points; // ascending time

    // 1 without points; the first gain before the first point, the last after
    // the last; between points the straight line, or the later gain across a step.
    double value(double time) const;

    // The product over the union of both curves' times; where either curve steps
    // the product keeps both sides of the step.
    GainCurve multiplied(const GainCurve& other) const;

    // Writes the curve onto a mix input: its first gain from time zero, a ramp
    // between points more than 0.1 ms apart, a step at points closer than that.
    void apply(media::AudioMixInputParameters& parameters) const;

    bool operator==(const GainCurve&) const = default;
};

} // namespace vexa
