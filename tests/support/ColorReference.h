#pragma once

#include "platform/image/ColorChain.h"
#include "platform/image/Image.h"
#include "platform/image/ImageView.h"

#include <vector>

namespace vexa::test {

// The colour chain worked out in double, over whole pictures at full size,
// straight from what each stage is: slow, and only for judging the chain.
image::Image referenceColorChain(image::ImageView picture, const image::ColorChain& chain);

// The largest difference between two bytes at the same place in pictures of
// the same size (every channel, alpha included).
int largestDifference(image::ImageView a, image::ImageView b);

// The chain's blur in double: three boxes that together come closest to a
// Gaussian of `sigma`, of the plane with its edges repeated without end.
std::vector<double> referenceBlur(const std::vector<double>& plane, int width, int height, double sigma);

} // namespace vexa::test

#include <string>

namespace vexa::test {

struct NamedPicture {
    std::string name;
    image::Image picture;
};

// Pictures that find a colour chain's faults: smooth gradients, a real camera
// frame, saturated colours with translucent and clear parts, near-black and
// near-white.
std::vector<NamedPicture> colorTestPictures();

} // namespace vexa::test
