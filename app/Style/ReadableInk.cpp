/*
 * Finds text colours that stand out enough from their background. The ink is first flattened onto
 * the background, since contrast is defined for opaque colours, then measured by luminance and, if
 * it falls short, mixed step by step toward white or black.
 */
#include "app/Style/ReadableInk.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::ReadableInk {

namespace {

double luminance(const QColor& color) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

QColor mix(const QColor& from, const QColor& to, double share) {
    const auto channel = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF())),
                            static_cast<float>(channel(from.greenF(), to.greenF())),
                            static_cast<float>(channel(from.blueF(), to.blueF())));
}

} // namespace

// Dividing the lighter by the darker makes the order of the arguments irrelevant. White on black
// gives 1.05 / 0.05 = 21, and equal colours give 1.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& top, const QColor& below) {
    return mix(below, QColor(top.red(), top.green(), top.blue()), top.alphaF());
}

QColor on(const QColor& ink, const QColor& background, double ratio) {
    const QColor solid = over(ink, background);
    // Ink that passes keeps its own opacity, while a moved colour comes back opaque.
    if (contrast(solid, background) >= ratio) return ink;
    const QColor end = contrast(Qt::white, background) >= contrast(Qt::black, background) ? QColor(Qt::white)
                                                                                          : QColor(Qt::black);
    // Whole steps of 1/64 keep the answer the same on every machine.
    for (int step = 1; step <= 64; ++step) {
        const QColor moved = mix(solid, end, step / 64.0);
        if (contrast(moved, background) >= ratio) return moved;
    }
    // Reached when even pure white or black misses the ratio, so the result can fall short of it.
    return end;
}

} // namespace vexa::app::ReadableInk
