#pragma once

#include "platform/image/Image.h"

#include <filesystem>

namespace vexa::draw {

// Writes a picture as a PNG file (for inspection and tests); throws
// std::runtime_error naming the file when it cannot be written.
void writePNG(const image::Image& picture, const std::filesystem::path& file);

} // namespace vexa::draw
