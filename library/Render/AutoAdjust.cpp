/*
 * Samples small frames from a ride and turns their pixel statistics into one set of colour
 * corrections. The frames function grabs the pictures; adjustments pools the pixels of all of them
 * in one PixelStatistics, sorts the luminances and the darkest channels, and reads percentiles
 * from the sorted lists. Dehaze has to come after contrast, because it takes part of the contrast
 * back. Nothing is kept between calls.
 */
#include "Render/AutoAdjust.h"

#include "platform/image/ImageView.h"
#include "platform/image/Scaling.h"
#include "platform/media/FrameGrabber.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace vexa::AutoAdjust {

namespace {

constexpr int thumbnailSide = 320;
constexpr int analysisWidth = 96;

// The frame statistics the proposal rests on, colours in 0...1.
struct PixelStatistics {
    std::vector<float> luminances;
    std::vector<float> minima;
    double saturationSum = 0;
    int neutralCount = 0;
    double neutralRed = 0, neutralGreen = 0, neutralBlue = 0;

    void add(const image::Image& picture) {
        // Keeps the aspect ratio, so 320 × 180 becomes 96 × 54, with at least one row for a very
        // wide picture. The width must not be 0, which the caller checks.
        const int height = std::max(
            1, static_cast<int>(std::lround(picture.height() * double(analysisWidth) / picture.width())));
        const image::Image small =
            image::scaled(image::view(picture), analysisWidth, height, image::ScaleFilter::bilinear);
        for (int y = 0; y < small.height(); ++y) {
            // Four bytes a pixel, blue first and red third; the fourth is not used.
            const uint8_t* pixel = small.row(y);
            for (int x = 0; x < small.width(); ++x, pixel += 4)
                add(pixel[2] / 255.0, pixel[1] / 255.0, pixel[0] / 255.0);
        }
    }

    void add(double r, double g, double b) {
        // Rec. 709 weights on the sRGB values, as a quick perceptual brightness.
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const double lowest = std::min({r, g, b}), highest = std::max({r, g, b});
        // Near black the ratio would be mostly noise, or a division by zero, so such pixels count
        // as colourless.
        const double saturation = highest > 0.02 ? (highest - lowest) / highest : 0;
        luminances.push_back(static_cast<float>(y));
        minima.push_back(static_cast<float>(lowest));
        saturationSum += static_cast<float>(saturation);
        // Mid-bright, weakly coloured pixels stand in for grey, so their mean shows the colour
        // cast. For example (0.5, 0.45, 0.4) has saturation 0.2 and brightness about 0.46, and
        // counts.
        if (y > 0.2 && y < 0.85 && saturation < 0.3) {
            ++neutralCount;
            neutralRed += r;
            neutralGreen += g;
            neutralBlue += b;
        }
    }
};

// The value at p × (n − 1), truncated, of an ascending list.
double percentile(const std::vector<float>& sorted, double p) {
    // The list must not be empty. With 100 values and p = 0.95 the product is 94.05, so index 94
    // is read.
    const auto index = static_cast<ptrdiff_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[static_cast<size_t>(std::clamp<ptrdiff_t>(index, 0, std::ssize(sorted) - 1))];
}

double rounded(double x) {
    return std::round(x);
} // halves away from zero

// Colour-cast steps: nothing below 3, at most ±20.
double castStep(double x) {
    // The limits are tested first, then the dead zone: 2.9 gives 0, 3.4 gives 3 and 25 gives 20.
    if (x <= -20) return -20;
    if (x > 20) return 20;
    if (std::fabs(x) < 3) return 0;
    return rounded(x);
}

} // namespace

std::vector<image::Image> frames(const Ride& ride, ClosedRange range, int count) {
    std::vector<image::Image> result;
    const auto& chapters = ride.chapters();
    if (chapters.empty()) return result;
    const int n = std::max(count, 1);
    const double lo = std::fmax(range.lower, 0);
    // A range that lies past the end of the ride has span 0, and then each frame is taken at lo.
    const double span = std::fmax(0, std::fmin(ride.duration(), range.upper) - lo);
    for (int k = 0; k < n; ++k) {
        // The middle of part k: two frames from 0...10 s are taken at 2.5 s and 7.5 s.
        const double t = lo + (k + 0.5) * span / n;
        const auto holding =
            std::find_if(chapters.begin(), chapters.end(), [t](const Ride::Chapter& chapter) {
                return chapter.start <= t && t < chapter.start + chapter.duration;
            });
        // A time that no chapter holds falls to the last chapter; if that one starts later, its
        // first moment is used.
        const Ride::Chapter& chapter = holding == chapters.end() ? chapters.back() : *holding;
        const auto time = media::MediaTime::fromSeconds(std::fmax(t - chapter.start, 0), 600);
        if (!time) continue;
        try {
            media::FrameGrabber grabber(chapter.url, {.maxPixelSide = thumbnailSide});
            result.push_back(grabber.imageAt(*time).image);
        } catch (const std::exception&) {
            // An unreadable frame is left out of the proposal.
        }
    }
    return result;
}

ImageAdjustments adjustments(const std::vector<image::Image>& images) {
    PixelStatistics stats;
    for (const image::Image& picture : images)
        if (picture.width() > 0 && picture.height() > 0) stats.add(picture);
    // Too few pixels for meaningful percentiles, and the guard that keeps the lists below from
    // being empty.
    if (stats.luminances.size() < 100) return {};

    std::vector<float> lum = stats.luminances, minima = stats.minima;
    std::sort(lum.begin(), lum.end());
    std::sort(minima.begin(), minima.end());
    const double p5 = percentile(lum, 0.05), p50 = percentile(lum, 0.5), p95 = percentile(lum, 0.95),
                 p99 = percentile(lum, 0.99), m5 = percentile(minima, 0.05);
    const double count = static_cast<double>(lum.size());
    // Share of pixels brighter than 0.97; upper_bound finds the first of them in the sorted list.
    const double clipped =
        static_cast<double>(lum.end() - std::upper_bound(lum.begin(), lum.end(), 0.97f)) / count;
    const double meanSaturation = stats.saturationSum / count;

    ImageAdjustments result;
    double e = 0;
    // A median at or below 0.01 is practically black and leaves the exposure alone. Otherwise a
    // median of 0.23 gives 1.1 × log2(2) = 1.1, capped at 1.
    if (p50 > 0.01) {
        double l = 1.1 * std::log2(0.46 / p50);
        // Brightening is held back when highlights are already clipped, and a picture is not
        // darkened while its median is below 0.62 and hardly anything clips.
        if (clipped > 0.03 && l > 0) l *= 0.4;
        if (l < 0 && p50 < 0.62 && clipped < 0.01)
            e = 0;
        else
            e = l <= -1 ? -20 : 20 * std::min(l, 1.0);
    }
    // Rounding on a scale of 20 gives exposure steps of 0.05 between -1 and 1.
    result.exposure = rounded(e) / 20;

    if (p99 > 0.96 || clipped > 0.01) {
        // With p99 = 1 and 2% clipped this is 35 + 6, so highlights become -41.
        const double h = (p99 - 0.9) * 350 + clipped * 300;
        result.highlights = h >= 0 ? -rounded(std::min(h, 50.0)) : 0;
    }
    result.shadows = p5 < 0.07 ? rounded(std::min((0.09 - p5) * 400, 35.0)) : 0;
    // A spread of 0.72 between the 5th and 95th percentiles needs no change; 0.5 gives +15 and 0.9
    // gives -13.
    const double c = (p5 - p95 + 0.72) * 70;
    result.contrast = c <= -20 ? -20 : rounded(std::min(c, 30.0));

    // The darkest channel of hazy pictures stays well above zero: m5 = 0.2 gives dehaze 22, which
    // then lowers a contrast of 15 to 8.
    const double haze = (m5 - 0.1) * 220;
    if (haze > 0) {
        result.dehaze = haze > 45 ? 45 : rounded(haze);
        if (result.dehaze > 0) {
            result.shadows = rounded(std::max(result.shadows - 0.5 * result.dehaze, 0.0));
            result.contrast = rounded(result.contrast - 0.3 * result.dehaze);
        }
    }

    // Below 50 neutral pixels over all frames the white balance is left alone, as a few could
    // mislead it.
    if (stats.neutralCount >= 50) {
        const double r = stats.neutralRed / stats.neutralCount, g = stats.neutralGreen / stats.neutralCount,
                     b = stats.neutralBlue / stats.neutralCount;
        if (r > 0.01 && b > 0.01) {
            // Red 0.5 against blue 0.4 gives 40 × log2(0.8), about -13. More blue than red raises
            // the temperature, more green than their mean raises the tint.
            result.temperature = castStep(40 * std::log2(b / r));
            result.tint = castStep(90 * std::log2(g / ((r + b) / 2)));
        }
    }
    // Only muted pictures gain vibrance: a mean saturation of 0.2 gives 14, and 0.32 or more gives
    // 0.
    const double v = (0.32 - meanSaturation) * 120;
    result.vibrance = v <= 0 ? 0 : rounded(std::min(v, 30.0));
    return result;
}

} // namespace vexa::AutoAdjust
