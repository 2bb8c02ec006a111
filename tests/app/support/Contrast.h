#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <map>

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

// The most common colour in `box` of `image`: what text there is drawn on.
inline QColor groundOf(const QImage& image, const QRect& box) {
    std::map<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty()) return {};
    return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first);
}

// Which pixels of a text count as its ink: all, or only those lighter than the
// ground, when a dark shadow lies beside light letters.
enum class Ink { any, lighter };

// How the text in `box` reads: the contrast of its strongest ink pixel with the
// box's ground.
inline double inkContrast(const QImage& image, const QRect& box, Ink ink = Ink::any) {
    const QColor ground = groundOf(image, box);
    double strongest = 1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (const QColor pixel = image.pixelColor(x, y);
                ink == Ink::any || pixel.lightness() > ground.lightness())
                strongest = std::max(strongest, contrast(pixel, ground));
    return strongest;
}

} // namespace vexa::app::test
