/*
 * Works out the result of a colour chain in double precision, pixel by pixel. referenceColorChain
 * spreads the bytes into planes, straightens them while still premultiplied, divides the alpha
 * out, runs the enabled colour stages in a fixed order and multiplies the alpha back in. Values
 * may leave 0 to 1 between stages and are limited only where a stage or the final output does so.
 * colorTestPictures supplies inputs that stress different ranges, and largestDifference measures
 * how far two results lie apart.
 */
#include "support/ColorReference.h"

#include "platform/image/ColorCurves.h"
#include "platform/image/ColorStages.h"
#include "platform/media/VideoDecoder.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace vexa::test {
namespace {

using image::ColorChain;

// The Rec. 709 weights. They add up to 1, so a grey pixel's luma equals its own value.
constexpr double lumaRed = 0.2126, lumaGreen = 0.7152, lumaBlue = 0.0722;

// A picture as four planes of doubles: premultiplied while straightening,
// straight colour 0...1 (and beyond) after.
struct Planes {
    int width = 0, height = 0;
    std::vector<double> r, g, b, a;

    // y is widened before the multiplication, so the product is not computed in int.
    size_t at(int x, int y) const { return static_cast<size_t>(y) * width + x; }
    std::vector<double> luma() const {
        std::vector<double> l(r.size());
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = lumaRed * r[i] + lumaGreen * g[i] + lumaBlue * b[i];
        return l;
    }
    // Goes row by row in index order and passes the colours by reference for rewriting. The
    // highlight and shadow stage counts along with this order.
    template <typename F> void eachPixel(F&& f) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = at(x, y);
                f(x, y, r[i], g[i], b[i]);
            }
    }
};

Planes fromBytes(image::ImageView picture) {
    Planes p{picture.width, picture.height, {}, {}, {}, {}};
    const size_t n = static_cast<size_t>(p.width) * p.height;
    for (auto* plane : {&p.r, &p.g, &p.b, &p.a})
        plane->resize(n);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* q = picture.row(y) + x * 4;
            const size_t i = p.at(x, y);
            // Bytes lie as blue, green, red, alpha. The planes keep the 0 to 255 scale until
            // unpremultiply.
            p.b[i] = q[0];
            p.g[i] = q[1];
            p.r[i] = q[2];
            p.a[i] = q[3];
        }
    return p;
}

// Target point p shows mid + R(−θ)(p − mid) / scale, read bilinearly from the
// premultiplied picture, edges repeated.
Planes straightened(const Planes& source, const ColorChain::Straighten& turn) {
    Planes out = source;
    const double theta = turn.degrees * std::numbers::pi / 180;
    // Dividing by the scale shortens the steps through the source, so a scale above 1 enlarges the
    // picture.
    const double c = std::cos(theta) / turn.scale, s = std::sin(theta) / turn.scale;
    const double midX = source.width / 2.0, midY = source.height / 2.0;
    // The cast would truncate towards zero, but its inputs are already floored, so negative
    // coordinates come out right before the clamp.
    const auto clampX = [&](double v) { return std::clamp(static_cast<int>(v), 0, source.width - 1); };
    const auto clampY = [&](double v) { return std::clamp(static_cast<int>(v), 0, source.height - 1); };
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            // Halves are added and removed because positions refer to pixel centres. With width 4,
            // no turn and scale 2, x = 0 gives dx = -1.5 and sx = 0.75, a mix of 25 % of pixel 0
            // and 75 % of pixel 1.
            const double dx = x + 0.5 - midX, dy = y + 0.5 - midY;
            const double sx = midX + c * dx + s * dy - 0.5, sy = midY - s * dx + c * dy - 0.5;
            const double fx = std::floor(sx), fy = std::floor(sy);
            const double tx = sx - fx, ty = sy - fy;
            const int x0 = clampX(fx), x1 = clampX(fx + 1), y0 = clampY(fy), y1 = clampY(fy + 1);
            const size_t i = out.at(x, y);
            // Alpha is interpolated with the same weights as the colours. As those are
            // premultiplied, clear pixels add no colour of their own to soft edges.
            for (auto plane : {&Planes::r, &Planes::g, &Planes::b, &Planes::a}) {
                const auto& in = source.*plane;
                const double top = in[source.at(x0, y0)] * (1 - tx) + in[source.at(x1, y0)] * tx;
                const double bottom = in[source.at(x0, y1)] * (1 - tx) + in[source.at(x1, y1)] * tx;
                (out.*plane)[i] = top * (1 - ty) + bottom * ty;
            }
        }
    return out;
}

// A pixel whose alpha rounds to 0 is clear, and black.
void unpremultiply(Planes& p) {
    for (size_t i = 0; i < p.a.size(); ++i) {
        // Colour and alpha both run to 255, so their quotient is already 0 to 1: 64 over 128 gives
        // 0.5. The alpha plane stays untouched for the final premultiplication.
        const double scale = p.a[i] >= 0.5 ? 1 / p.a[i] : 0;
        p.r[i] *= scale;
        p.g[i] *= scale;
        p.b[i] *= scale;
    }
}

double srgbToLinear(double v) {
    // Negative values take the linear branch, so pow never gets a negative base; values above 1
    // simply continue along the curve.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double linearToSRGB(double v) {
    // The inverse, with the same handling of values outside 0 to 1.
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// A box of radius r along rows or down columns: a running sum.
void box(std::vector<double>& plane, int width, int height, int radius, bool alongRows) {
    const int length = alongRows ? width : height, lines = alongRows ? height : width;
    const size_t step = alongRows ? 1 : static_cast<size_t>(width);
    std::vector<double> in(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        double* first =
            plane.data() + (alongRows ? static_cast<size_t>(line) * width : static_cast<size_t>(line));
        // The line is copied first because results are written in place while the window still
        // needs the original samples.
        for (int i = 0; i < length; ++i)
            in[i] = first[i * step];
        // Samples outside the line count as zero, which darkens the ends. referenceBlur adds a
        // margin so that this stays out of the picture.
        const auto at = [&](int i) { return i >= 0 && i < length ? in[i] : 0.0; };
        double sum = 0;
        for (int k = -radius; k <= radius; ++k)
            sum += at(k);
        for (int i = 0; i < length; ++i) {
            first[i * step] = sum / (2 * radius + 1);
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

} // namespace

// Approximates a Gaussian by box passes in succession, on a copy enlarged by a margin of repeated
// edge pixels.
std::vector<double> referenceBlur(const std::vector<double>& plane, int width, int height, double sigma) {
    // Zero, negative and NaN sigmas return the plane unchanged.
    if (!(sigma > 0)) return plane;
    const auto radii = image::boxRadii(sigma);
    // The farthest a sample can travel through all three passes: radii 1, 1 and 2 need a margin of
    // 4. A smaller margin would let the zeros outside reach the picture.
    const int reach = radii[0] + radii[1] + radii[2];
    const int wide = width + 2 * reach, high = height + 2 * reach;
    std::vector<double> padded(static_cast<size_t>(wide) * high);
    for (int y = 0; y < high; ++y)
        for (int x = 0; x < wide; ++x)
            padded[static_cast<size_t>(y) * wide + x] =
                plane[static_cast<size_t>(std::clamp(y - reach, 0, height - 1)) * width +
                      std::clamp(x - reach, 0, width - 1)];
    // A radius of 0 would average one sample with itself, so it is skipped.
    for (int radius : radii)
        if (radius > 0) {
            box(padded, wide, high, radius, true);
            box(padded, wide, high, radius, false);
        }
    std::vector<double> out(plane.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] =
                padded[static_cast<size_t>(y + reach) * wide + x + reach];
    return out;
}

namespace {

// Adds the part of the luma that the blur removes, times amount, equally to the three channels, so
// their differences stay as they were. At amount 0.5, luma 0.6 against a blurred 0.5 adds 0.05.
// The result is not clamped.
void addDetail(Planes& p, double sigma, double amount) {
    const auto luma = p.luma();
    const auto smooth = referenceBlur(luma, p.width, p.height, sigma);
    for (size_t i = 0; i < luma.size(); ++i) {
        const double detail = amount * (luma[i] - smooth[i]);
        p.r[i] += detail;
        p.g[i] += detail;
        p.b[i] += detail;
    }
}

double unit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Expects straight colour. Stages that are not set are skipped, and each one works on the output
// of those before it, so changing their order changes the picture.
void runColour(Planes& p, const ColorChain& chain) {
    if (const auto& linear = chain.linearLight) {
        std::array<double, 3> gain;
        // Exposure counts in stops: +1 doubles the linear light.
        gain.fill(std::exp2(linear->exposure));
        // The ratio of the two whites rebalances each channel; equal whites leave the exposure
        // gain alone.
        if (linear->neutral) {
            const auto from = image::whiteOf(*linear->neutral), to = image::whiteOf(linear->target);
            for (int c = 0; c < 3; ++c)
                gain[c] *= to[c] / from[c];
        }
        p.eachPixel([&](int, int, double& r, double& g, double& b) {
            r = linearToSRGB(srgbToLinear(r) * gain[0]);
            g = linearToSRGB(srgbToLinear(g) * gain[1]);
            b = linearToSRGB(srgbToLinear(b) * gain[2]);
        });
    }
    if (const auto& tone = chain.highlightShadow) {
        // The mask is taken from the luma before any pixel changes. Being blurred, it gives
        // neighbouring pixels similar gains and so keeps local contrast. The lower limit of 0.5
        // means it is always blurred.
        const auto mask = referenceBlur(p.luma(), p.width, p.height, std::max(tone->radius, 0.5));
        size_t i = 0;
        p.eachPixel([&](int, int, double& r, double& g, double& b) {
            const double m = unit(mask[i++]);
            // Shadows 0 and highlights 1 are neutral. Shadows 1 lifts a black area (m = 0) by
            // 2^1.5, about 2.83; highlights 0.5 with shadows 0 lowers a white area (m = 1) by
            // 2^-0.75, about 0.59.
            const double gain =
                std::exp2(1.5 * (tone->shadows * (1 - m) * (1 - m) - (1 - tone->highlights) * m * m));
            r *= gain;
            g *= gain;
            b *= gain;
        });
    }
    if (const auto& points = chain.toneCurve) {
        const auto spline = image::toneSpline(*points);
        // The spline is evaluated only from 0 to 1; values beyond become plain 0 or 1, so
        // overshoot from earlier stages ends here.
        const auto curve = [&](double v) {
            return v < 0 ? 0.0 : (v > 1 ? 1.0 : static_cast<double>(spline(static_cast<float>(v))));
        };
        p.eachPixel([&](int, int, double& r, double& g, double& b) {
            r = curve(r);
            g = curve(g);
            b = curve(b);
        });
    }
    if (const auto& m = chain.colorMatrix)
        p.eachPixel([&](int, int, double& r, double& g, double& b) {
            // A copy of the inputs, as every output channel needs all three original values.
            const std::array<double, 3> in = {r, g, b};
            std::array<double, 3> out{};
            for (int c = 0; c < 3; ++c)
                out[c] = m->rows[c][0] * in[0] + m->rows[c][1] * in[1] + m->rows[c][2] * in[2] + m->bias[c];
            r = out[0];
            g = out[1];
            b = out[2];
        });
    if (const auto& unsharp = chain.unsharpMask) addDetail(p, unsharp->radius, unsharp->intensity);
    if (const auto& controls = chain.colorControls)
        p.eachPixel([&](int, int, double& r, double& g, double& b) {
            // Grey is fixed before the loop overwrites the channels. Saturation scales the
            // distance from it, contrast the distance from 0.5, and brightness is scaled by the
            // contrast too: 0.7 with saturation 1, contrast 1.2 and brightness 0.1 becomes 0.24 +
            // 0.5 + 0.12 = 0.86.
            const double grey = lumaRed * r + lumaGreen * g + lumaBlue * b;
            const double s = controls->saturation, k = controls->contrast;
            for (double* c : {&r, &g, &b})
                *c = (grey + s * (*c - grey) - 0.5) * k + 0.5 + controls->brightness * k;
        });
    if (const auto& vibrance = chain.vibrance)
        p.eachPixel([&](int, int, double& r, double& g, double& b) {
            // Dull is 1 for grey and 0 at full saturation, so muted colours change most. For
            // channels spanning 0.4 to 0.8 it is 0.6: amount 0.5 gives a factor of 1.18, amount
            // -0.5 gives 0.7.
            const double dull = 1 - unit(std::max({r, g, b}) - std::min({r, g, b}));
            const double factor = 1 + vibrance->amount * (vibrance->amount > 0 ? dull * dull : dull);
            const double luma = lumaRed * r + lumaGreen * g + lumaBlue * b;
            for (double* c : {&r, &g, &b})
                *c = luma + factor * (*c - luma);
        });
    if (const auto& sharpen = chain.sharpenLuminance) addDetail(p, sharpen->radius, sharpen->sharpness);
    if (const auto& v = chain.vignette) {
        // The shading starts at inner and is complete at radius * (1 + falloff). The minimum span
        // prevents a division by zero when the falloff is 0.
        const double inner = v->radius * (1 - v->falloff), span = std::max(v->radius * v->falloff * 2, 1e-6);
        p.eachPixel([&](int x, int y, double& r, double& g, double& b) {
            // Distance in pixels from the centre, eased by a smoothstep. With radius 100, falloff
            // 0.5 and intensity 0.8, a pixel 100 away has t = 0.5 and is multiplied by 0.6.
            const double t = unit((std::hypot(x + 0.5 - v->center.x, y + 0.5 - v->center.y) - inner) / span);
            const double k = 1 - v->intensity * t * t * (3 - 2 * t);
            r *= k;
            g *= k;
            b *= k;
        });
    }
}

uint8_t toByte(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

} // namespace

image::Image referenceColorChain(image::ImageView picture, const ColorChain& chain) {
    Planes p = fromBytes(picture);
    if (chain.straighten) p = straightened(p, *chain.straighten);
    // Without a colour stage the premultiplied values go straight back to bytes, so an
    // unstraightened picture returns exactly as it came.
    if (!chain.changesColor()) {
        image::Image out(p.width, p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const size_t i = p.at(x, y);
                uint8_t* q = out.row(y) + x * 4;
                q[0] = toByte(p.b[i]);
                q[1] = toByte(p.g[i]);
                q[2] = toByte(p.r[i]);
                q[3] = toByte(p.a[i]);
            }
        return out;
    }
    unpremultiply(p);
    runColour(p, chain);
    image::Image out(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const size_t i = p.at(x, y);
            // The picture's own alpha, as a whole byte, premultiplies the colour.
            const double a = toByte(p.a[i]);
            uint8_t* q = out.row(y) + x * 4;
            // Clamping before the multiplication keeps a premultiplied colour from exceeding its
            // alpha: 1.3 at alpha 128 gives 128.
            q[0] = toByte(unit(p.b[i]) * a);
            q[1] = toByte(unit(p.g[i]) * a);
            q[2] = toByte(unit(p.r[i]) * a);
            q[3] = static_cast<uint8_t>(a);
        }
    return out;
}

// Compares all four bytes of each pixel, but only over the area both pictures share from the top
// left. Differing sizes go unnoticed, and an empty overlap gives 0.
int largestDifference(image::ImageView a, image::ImageView b) {
    int largest = 0;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width) * 4; ++x)
            largest = std::max(largest, std::abs(a.row(y)[x] - b.row(y)[x]));
    return largest;
}

namespace {

template <typename F> image::Image painted(int width, int height, F&& pixel) {
    image::Image picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(x, y, picture.row(y) + x * 4);
    return picture;
}

// Arguments must lie within 0 to 255, since the casts would wrap other values.
void opaque(uint8_t* p, int red, int green, int blue) {
    p[0] = static_cast<uint8_t>(blue);
    p[1] = static_cast<uint8_t>(green);
    p[2] = static_cast<uint8_t>(red);
    p[3] = 255;
}

} // namespace

std::vector<NamedPicture> colorTestPictures() {
    constexpr int w = 256, h = 144;
    std::vector<NamedPicture> pictures;
    pictures.push_back({"gradients", painted(w, h, [](int x, int y, uint8_t* p) {
                            opaque(p, x, y * 255 / (h - 1), (x + y) / 2);
                        })});
    // The middle of a real frame, with its noise and soft edges.
    media::VideoDecoder decoder(fixture("camera/karma.mp4"));
    const auto frame = decoder.frameAt(media::MediaTime(5, 1));
    // The camera picture is left out when no frame comes back or the frame is too small, so the
    // list can hold four or five entries.
    if (frame && frame->image->width() >= 320 && frame->image->height() >= 180) {
        const image::Image& whole = *frame->image;
        pictures.push_back({"camera", image::cropped(whole, {(whole.width() - 320) / 2,
                                                             (whole.height() - 180) / 2, 320, 180})});
    }
    // Hues at full saturation across, the alpha falling down the picture to
    // clear in its last rows.
    pictures.push_back({"saturated", painted(w, h, [](int x, int y, uint8_t* p) {
                            // Six hue sectors across the width. At x = 64 the sector is 1, rise
                            // 127 and fall 128, giving red 128, green 255, blue 0.
                            const int sector = x * 6 / w, rise = (x * 6 % w) * 255 / w;
                            const int fall = 255 - rise;
                            const int rgb[6][3] = {{255, rise, 0}, {fall, 255, 0}, {0, 255, rise},
                                                   {0, fall, 255}, {rise, 0, 255}, {255, 0, fall}};
                            // Opaque down to the middle, then two less per row to 129 at row 135;
                            // the last eight rows are fully clear.
                            const int alpha = y >= h - 8 ? 0 : (y < h / 2 ? 255 : 255 - (y - h / 2) * 2);
                            // Premultiplied here, as the chain expects; rounding down keeps the
                            // colour at or below the alpha.
                            p[0] = static_cast<uint8_t>(rgb[sector][2] * alpha / 255);
                            p[1] = static_cast<uint8_t>(rgb[sector][1] * alpha / 255);
                            p[2] = static_cast<uint8_t>(rgb[sector][0] * alpha / 255);
                            p[3] = static_cast<uint8_t>(alpha);
                        })});
    // Channels repeat with periods 13, 9 and 11 and stay at or below 12, so many dark mixtures
    // occur where rounding shows most.
    pictures.push_back({"near-black", painted(w, h, [](int x, int y, uint8_t* p) {
                            opaque(p, x % 13, (x / 8 + y) % 9, (y / 4) % 11);
                        })});
    // The same pattern mirrored to 243 and above, where stages that brighten run into the upper
    // clamp.
    pictures.push_back({"near-white", painted(w, h, [](int x, int y, uint8_t* p) {
                            opaque(p, 255 - x % 13, 255 - (x / 8 + y) % 9, 255 - (y / 4) % 11);
                        })});
    return pictures;
}

} // namespace vexa::test
