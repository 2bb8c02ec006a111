#pragma once

#include "Widgets/LogoOverlay.h"
#include "platform/image/Geometry.h"
#include "platform/image/Image.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace vexa {

// A logo drawn at its final size with its opacity, and where it goes in the
// output frame (pixels, origin top-left).
struct PlacedLogo {
    std::shared_ptr<const image::Image> image;
    image::Rect rect;
};

// Reads logo files through a process-wide cache and places them in frames.
namespace LogoPainter {

// Longest side a logo is decoded at; larger pictures are scaled down.
inline constexpr int maxPixelSide = 4096;

// The picture of `file`, upright. Cached by path, modification time and size, so a
// file changed on disk is read again; failures are not cached. Absent when the
// file cannot be read as a picture.
std::shared_ptr<const image::Image> load(const std::filesystem::path& file);

// The logo of `logo` placed in a frame of `renderSize` pixels inside its safe
// area; absent without a readable picture or when there is no room for it.
std::optional<PlacedLogo> place(const LogoOverlay& logo, const image::Size& renderSize,
                                const image::Insets& safeInsets);

} // namespace LogoPainter

} // namespace vexa
