#pragma once

#include "Render/ClipTransition.h"
#include "platform/image/Image.h"
#include "platform/image/ImageView.h"
#include "platform/image/Transitions.h"

namespace vexa {

// The transition picture at `progress` (0...1) from `outgoing` (the frame so
// far, which becomes the result) to `incoming` (the entering lane over black),
// both of the frame's size. `scratch` is working memory the caller keeps
// between frames. At progress 0 the result is the outgoing picture, at 1 the
// incoming one, for every kind.
void renderTransition(TransitionKind kind, image::MutableImageView outgoing, image::ImageView incoming,
                      double progress, image::ZoomBuffers& scratch);

// The dissolve from `a` to `b` at `amount` into `a`: `a` itself at 0 or less, `b` at 1 or more.
void mixInto(image::MutableImageView a, image::ImageView b, double amount);

} // namespace vexa
