#pragma once

#include "Render/ImageLook.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <vector>

namespace vexa::app::LookPreview {

// Longest side of the pictures the look tiles show.
inline constexpr int thumbnailSide = 180;

// A copy at most `maxSide` on its longer side (never enlarged, each side at
// least 1), opaque; a null image when `picture` is empty.
QImage downscale(const QImage& picture, int maxSide);

// The tiles' pictures: the downscaled poster under "original" and one per
// look under its id, each through the renderer's own colour chain. A later
// look with the same id replaces an earlier one; empty for an empty poster.
// Takes a few milliseconds per look: call it off the main thread.
QHash<QString, QImage> thumbnails(const QImage& poster, const std::vector<ImageLook>& looks);

} // namespace vexa::app::LookPreview
