#pragma once

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>

namespace vexa::app::test {

// WCAG 2 relative luminance and contrast ratio.
inline double luminance(const QColor& color) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the pixel of `image` that stands out most from `background`:
// for a drawn symbol, how well its ink reads.
inline double strongestContrast(const QImage& image, const QColor& background) {
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), background));
    return strongest;
}

} // namespace vexa::app::test
