/*
 * Turns one poster into small pictures showing what each look does to it. The poster is shrunk
 * first, so the colour work runs on few pixels, then converted once to the renderer's image type
 * and copied for each look before the adjustments are applied.
 */
#include "app/Inspect/LookPreview.h"

#include "Render/ColorRendering.h"
#include "app/Core/QtImage.h"
#include "platform/image/ColorChain.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <cstring>

namespace vexa::app::LookPreview {
namespace {

image::Image toImage(const QImage& picture) {
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image::Image result(source.width(), source.height());
    const auto rowBytes = static_cast<size_t>(source.width()) * 4;
    // Copies row by row, so padding at the end of rows on either side doesn't matter.
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(result.row(y), source.constScanLine(y), rowBytes);
    return result;
}

} // namespace

QImage downscale(const QImage& picture, int maxSide) {
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1 || maxSide < 1) return {};
    const double scale =
        std::min(static_cast<double>(maxSide) / std::max(picture.width(), picture.height()), 1.0);
    // The floor of 1 matters for very long pictures: 4000 x 10 at 180 scales by 0.045, and 0.45 px
    // would become 0.
    const int width = std::max(1, static_cast<int>(scale * picture.width()));
    const int height = std::max(1, static_cast<int>(scale * picture.height()));
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

QHash<QString, QImage> thumbnails(const QImage& poster, const std::vector<ImageLook>& looks) {
    QHash<QString, QImage> result;
    const QImage small = downscale(poster, thumbnailSide);
    if (small.isNull()) return result;
    result.insert(QStringLiteral("original"), small);
    const image::Image source = toImage(small);
    // One set of buffers serves all looks in the loop.
    image::ColorChainBuffers buffers;
    for (const ImageLook& look : looks) {
        // The adjustments change the picture in place, so each look starts from a fresh copy and
        // not from the previous look's result.
        image::Image picture = source;
        applyAdjustments(look.adjustments, image::mutableView(picture), buffers);
        result.insert(QString::fromStdString(look.id), toQImage(picture));
    }
    return result;
}

} // namespace vexa::app::LookPreview
