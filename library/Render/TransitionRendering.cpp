/*
 * Draws one frame of a transition between two pictures, writing the result over the outgoing one.
 * The progress is clamped and then shaped by easing curves, which drive the mixing, fading,
 * sliding or zooming of each kind. No state is kept here between frames; the zoom's working memory
 * belongs to the caller.
 */
#include "Render/TransitionRendering.h"

#include "platform/image/Compositing.h"
#include "platform/image/Transitions.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace vexa {
namespace {
// Written so that NaN fails the first comparison and becomes 0.
double unit(double v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}
double smoothstep(double v) {
    const double c = unit(v);
    return c * c * (3 - 2 * c);
}
// Does not clamp, so p must already lie in 0...1, as renderTransition ensures. At 0.5 it gives
// 0.125 × 4 = 0.5.
double smootherstep(double p) {
    return p * p * p * (p * (6 * p - 15) + 10);
}

// Goes row by row, so the two views may have different row strides. Pixels are four bytes, and
// `source` must be at least as large as `target`.
void copyInto(image::MutableImageView target, image::ImageView source) {
    for (int y = 0; y < target.height; ++y)
        std::memcpy(target.row(y), source.row(y), static_cast<size_t>(target.width) * 4);
}

// Blur strength of the whip and zoom: none at either end, most in the middle.
double midStrength(double p) {
    const double s = std::sin(std::numbers::pi * p);
    return s * s;
}
} // namespace

void mixInto(image::MutableImageView a, image::ImageView b, double amount) {
    if (amount <= 0) return;
    if (amount >= 1) {
        copyInto(a, b);
        return;
    }
    image::mix(a, b, amount, a);
}

void renderTransition(TransitionKind kind, image::MutableImageView outgoing, image::ImageView incoming,
                      double progress, image::ZoomBuffers& scratch) {
    const double p = unit(progress);
    const double width = outgoing.width;
    const double u = smootherstep(p);
    switch (kind) {
    case TransitionKind::cut:
        if (p >= 0.5) copyInto(outgoing, incoming);
        return;
    case TransitionKind::dissolve:
        mixInto(outgoing, incoming, p);
        return;
    case TransitionKind::dipToBlack:
        // Down to black over the first half, up on the incoming picture over the second.
        if (p < 0.5) {
            image::fadeTowards(outgoing, image::Color::black(), smoothstep(2 * p));
        } else {
            copyInto(outgoing, incoming);
            // Starts fully black at p = 0.5, where the first half ended, so the change of picture
            // is not seen.
            image::fadeTowards(outgoing, image::Color::black(), 1 - smoothstep(2 * p - 1));
        }
        return;
    case TransitionKind::flash: {
        // Rises from 0 at the ends to 1 in the middle; at p = 0.25 it is 0.5^1.5, about 0.35. The
        // pictures change at the peak, where the fade to white is complete.
        const double g = std::pow(1 - std::abs(2 * p - 1), 1.5);
        if (p >= 0.5) copyInto(outgoing, incoming);
        image::exposureAdjust(outgoing, 2.5 * g);
        image::fadeTowards(outgoing, image::Color{1, 1, 1, 1}, g * g);
        return;
    }
    case TransitionKind::whip:
        image::whipFrame(outgoing, incoming, width * u, midStrength(p) * 0.03 * width, outgoing);
        return;
    case TransitionKind::zoom: {
        // The outgoing scale grows from 1 to 2.6 while the incoming one falls from 2.6 to 1. The
        // changeover runs from p = 0.35 to 0.65; smoothstep clamps outside that.
        image::zoomFrame(outgoing, 1 + 1.6 * u, incoming, 1 + 1.6 * (1 - u), smoothstep((p - 0.35) / 0.3),
                         midStrength(p) * 0.02 * width, outgoing, scratch);
        return;
    }
    }
}

} // namespace vexa
