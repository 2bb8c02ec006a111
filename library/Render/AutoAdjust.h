#pragma once

#include "Core/ClosedRange.h"
#include "Project/Ride.h"
#include "Render/ImageAdjustments.h"
#include "platform/image/Image.h"

#include <vector>

namespace vexa::AutoAdjust {

// Up to `count` small upright frames from the middles of equal parts of the
// range, in time order; frames that cannot be read are left out.
std::vector<image::Image> frames(const Ride& ride, ClosedRange range, int count);

// Colour and level corrections proposed from a few frames: exposure from the
// median luminance, highlights and shadows from the clipped ends, contrast and
// dehaze from the spread and the black floor, white balance from the neutral
// pixels, vibrance from the mean saturation.
ImageAdjustments adjustments(const std::vector<image::Image>& images);

} // namespace vexa::AutoAdjust
