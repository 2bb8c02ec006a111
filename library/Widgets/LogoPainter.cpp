/*
 * Decodes logo files through a shared cache and works out the pixels and the rectangle for a logo
 * in a given frame. place() loads the picture, finds the safe area, fits the logo into it, picks
 * the corner or centre, then scales the picture and applies the opacity. The cache is shared by
 * all threads, but its lock is not held while a file is decoded, so a slow file does not hold up
 * other logos.
 */
#include "Widgets/LogoPainter.h"

#include "Widgets/OverlayLayout.h"
#include "platform/image/ImageView.h"
#include "platform/image/Scaling.h"
#include "platform/image/StillImage.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace vexa::LogoPainter {
namespace {

// Logos are few; a small cache keeps memory bounded when many files are tried.
constexpr size_t cacheCapacity = 16;

// images and order hold the same keys and change together under the lock; order decides which
// picture is dropped when the cache is full.
struct Cache {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const image::Image>> images;
    std::deque<std::string> order; // oldest first
};

Cache& cache() {
    // Never destroyed: pool tasks may still place logos while static destructors run.
    static auto* shared = new Cache;
    return *shared;
}

// The path with the file's full modification time and its size, so a file
// rewritten within a second, or by a tool that keeps its time, is read again.
std::string cacheKey(const std::filesystem::path& file) {
    // The error_code overloads do not throw for a missing file; the time and size then count as 0
    // and the decode that follows decides the outcome.
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    const long long ticks = error ? 0 : written.time_since_epoch().count();
    const auto size = std::filesystem::file_size(file, error);
    return file.string() + "|" + std::to_string(ticks) + "|" + std::to_string(error ? 0 : size);
}

} // namespace

std::shared_ptr<const image::Image> load(const std::filesystem::path& file) {
    const std::string key = cacheKey(file);
    auto& shared = cache();
    {
        std::lock_guard guard(shared.lock);
        if (auto found = shared.images.find(key); found != shared.images.end()) return found->second;
    }
    std::shared_ptr<const image::Image> picture;
    try {
        picture = std::make_shared<const image::Image>(image::StillImage::decode(file, maxPixelSide));
    } catch (const std::exception&) {
        return nullptr;
    }
    std::lock_guard guard(shared.lock);
    // Another thread may have stored the same key during the decode. Queuing it a second time
    // would let one eviction remove an image whose key is still in the queue.
    if (!shared.images.contains(key)) {
        shared.order.push_back(key);
        if (shared.order.size() > cacheCapacity) {
            // Drops the picture stored longest ago, however recently it was used. Callers that
            // hold it keep it alive through their shared pointer.
            shared.images.erase(shared.order.front());
            shared.order.pop_front();
        }
    }
    shared.images[key] = picture;
    return picture;
}

std::optional<PlacedLogo> place(const LogoOverlay& logo, const image::Size& renderSize,
                                const image::Insets& insets) {
    const auto picture = load(logo.url());
    if (!picture || picture->width() < 1 || picture->height() < 1) return std::nullopt;
    const double W = renderSize.width;
    const double H = renderSize.height;
    // The logo has its own size setting, so the widgets' scale is left out on purpose.
    const double u = OverlayLayout::unit(renderSize);

    const double left = std::max(0.0, insets.left * W);
    const double top = std::max(0.0, insets.top * H);
    // Works out as W less the right inset, capped at the frame's edge: W = 1920 with a right inset
    // of 0.1 gives 1728.
    const double right = std::min(W, insets.left * W + (1 - insets.left - insets.right) * W);
    const double bottom = std::min(H, insets.top * H + (1 - insets.top - insets.bottom) * H);
    const double margin = 40 * u;
    const image::Rect safe{left + margin, top + margin, std::max(0.0, right - left - 2 * margin),
                           std::max(0.0, bottom - top - 2 * margin)};

    const double size = logo.size > LogoOverlay::minSize ? std::min(logo.size, LogoOverlay::maxSize)
                                                         : LogoOverlay::minSize; // NaN too
    // In a 1920 by 1080 frame a size of 0.18 gives a side of 194.4; a picture twice as wide as
    // high gets a box of 194.4 by 97.2, drawn as 194 by 97 if it fits.
    const double side = std::min(W, H) * size;
    const double aspect = static_cast<double>(picture->width()) / picture->height();
    const double boxWidth = aspect >= 1 ? side : side * aspect;
    const double boxHeight = aspect >= 1 ? side / aspect : side;
    // The cap of 1 means the safe area can shrink the logo but never enlarge it. An area without
    // width or height gives 0, which the size check below turns into no logo.
    const double fit = std::min({safe.width / boxWidth, safe.height / boxHeight, 1.0});
    const double pw = std::round(boxWidth * fit);
    const double ph = std::round(boxHeight * fit);
    if (!(pw >= 2 && ph >= 2)) return std::nullopt;

    image::Point origin;
    switch (logo.position) {
    case LogoOverlay::Position::topLeft:
        origin = {safe.minX(), safe.minY()};
        break;
    case LogoOverlay::Position::topRight:
        origin = {safe.maxX() - pw, safe.minY()};
        break;
    case LogoOverlay::Position::bottomLeft:
        origin = {safe.minX(), safe.maxY() - ph};
        break;
    case LogoOverlay::Position::bottomRight:
        origin = {safe.maxX() - pw, safe.maxY() - ph};
        break;
    case LogoOverlay::Position::center:
        // Centred on the whole frame, so uneven insets limit the size but do not shift the logo.
        origin = {W / 2 - pw / 2, H / 2 - ph / 2};
        break;
    }

    auto drawn = image::scaled(image::view(*picture), static_cast<int>(pw), static_cast<int>(ph),
                               image::ScaleFilter::lanczos);
    const double opacity = std::isnan(logo.opacity) ? 1.0 : std::clamp(logo.opacity, 0.0, 1.0);
    if (opacity < 1) {
        // Opacity becomes a fraction of 256 so that a shift replaces the division: 0.5 gives 128,
        // and a byte of 200 becomes 100. All four bytes of a pixel are scaled, alpha included.
        const auto factor = static_cast<uint32_t>(std::lround(opacity * 256));
        for (int y = 0; y < drawn.height(); ++y) {
            uint8_t* row = drawn.row(y);
            for (int i = 0; i < drawn.width() * 4; ++i)
                row[i] = static_cast<uint8_t>((row[i] * factor) >> 8);
        }
    }
    return PlacedLogo{std::make_shared<const image::Image>(std::move(drawn)),
                      {std::round(origin.x), std::round(origin.y), pw, ph}};
}

} // namespace vexa::LogoPainter
