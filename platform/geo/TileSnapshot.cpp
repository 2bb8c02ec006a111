#include "platform/geo/TileSnapshot.h"

#include "platform/draw/Canvas.h"
#include "platform/format/CacheFolder.h"
#include "platform/format/Leftovers.h"
#include "platform/geo/HTTPClient.h"
#include "platform/image/StillImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace vexa::geo {
namespace {

constexpr int tilePixels = 256;
// A snapshot never asks for more tiles than this; wide regions take a lower zoom.
constexpr long long maxTiles = 64;
// No tile image is larger than this; a server sending more is not a tile server.
constexpr std::size_t maxTileBytes = 4 << 20;

// A stable name for a template's cache folder (FNV-1a).
std::string templateKey(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    static constexpr char digits[] = "0123456789abcdef";
    std::string key(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        key[static_cast<size_t>(i)] = digits[hash & 15];
    return key;
}

// The tile's file, written to a temporary name and renamed so a reader never
// sees half a tile. Temporaries of fetches killed earlier in its folder go first.
bool store(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    format::removeLeftovers(file.parent_path());
    const auto temporary = file.parent_path() / format::workingName(file.filename().string());
    {
        std::ofstream out(temporary, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, file, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

std::optional<image::Image> decodeTile(const std::filesystem::path& file) {
    std::error_code error;
    // A tile larger than any server may send is no tile of ours.
    if (!std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > maxTileBytes || error)
        return std::nullopt;
    try {
        return image::StillImage::decode(file, 4 * tilePixels);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<image::Image> tile(const TileSource& source, const std::filesystem::path& folder, int z,
                                 long long x, long long y, std::stop_token stop) {
    const auto file = folder / std::to_string(z) / std::to_string(x) / (std::to_string(y) + ".tile");
    if (auto cached = decodeTile(file)) return cached;
    // Missing, or a cached copy that is no tile (cut short, damaged, replaced):
    // fetched afresh in its place.
    std::error_code error;
    std::filesystem::remove(file, error);
    const auto bytes = httpGet(tileURL(source.urlTemplate, z, x, y), source.userAgent, stop, maxTileBytes);
    if (!bytes || !store(file, *bytes)) return std::nullopt;
    auto fetched = decodeTile(file);
    // Not a picture: forget it so a later attempt fetches it afresh.
    if (!fetched) std::filesystem::remove(file, error);
    return fetched;
}

} // namespace

bool isTileTemplate(std::string_view text) {
    constexpr size_t longest = 2048;
    size_t scheme = 0;
    if (text.starts_with("http://"))
        scheme = 7;
    else if (text.starts_with("https://"))
        scheme = 8;
    if (scheme == 0 || text.size() > longest) return false;
    for (char c : text)
        if (c < 0x21 || c > 0x7e || c == '#' || c == '\\') return false;
    const size_t pathStart = text.find('/', scheme);
    if (pathStart == std::string_view::npos) return false;
    const std::string_view host = text.substr(scheme, pathStart - scheme);
    if (host.empty() || host.find_first_of("{}@?") != std::string_view::npos) return false;
    std::string_view path = text.substr(pathStart);
    int z = 0, x = 0, y = 0;
    for (size_t open = path.find('{'); open != std::string_view::npos; open = path.find('{', open + 1)) {
        const std::string_view placeholder = path.substr(open, 3);
        if (placeholder == "{z}")
            ++z;
        else if (placeholder == "{x}")
            ++x;
        else if (placeholder == "{y}")
            ++y;
        else
            return false;
    }
    const auto closing = std::count(path.begin(), path.end(), '}');
    return z == 1 && x == 1 && y == 1 && closing == 3;
}

std::filesystem::path defaultTileCacheFolder() {
    return format::cacheFolder() / "tiles";
}

std::string tileURL(const std::string& urlTemplate, int z, long long x, long long y) {
    std::string url;
    for (size_t i = 0; i < urlTemplate.size(); ++i) {
        const std::string_view rest = std::string_view(urlTemplate).substr(i);
        if (rest.starts_with("{z}")) {
            url += std::to_string(z), i += 2;
        } else if (rest.starts_with("{x}")) {
            url += std::to_string(x), i += 2;
        } else if (rest.starts_with("{y}")) {
            url += std::to_string(y), i += 2;
        } else {
            url += urlTemplate[i];
        }
    }
    return url;
}

std::optional<image::Image> tileSnapshot(const TileSource& source, const MapRect& region, int width,
                                         int height, std::stop_token stop) {
    if (!isTileTemplate(source.urlTemplate) || width < 1 || height < 1 || !(region.width > 0) ||
        !(region.height > 0))
        return std::nullopt;
    // The lowest zoom whose tiles have at least one pixel per picture pixel.
    const double wanted = region.width / width;
    int z =
        std::clamp(static_cast<int>(std::ceil(20 - std::log2(wanted))), 0, std::clamp(source.maxZoom, 0, 22));
    auto span = [](int zoom) { return mapWorldSize / static_cast<double>(1LL << zoom); };
    // Tiles first to last touched by [from, to), at one zoom.
    auto tileRange = [&](int zoom, double from, double to) {
        const double first = std::floor(from / span(zoom));
        return std::pair{static_cast<long long>(first),
                         static_cast<long long>(std::max(first, std::ceil(to / span(zoom)) - 1))};
    };
    auto count = [&](int zoom) {
        const auto [x0, x1] = tileRange(zoom, region.x, region.maxX());
        const auto [y0, y1] = tileRange(zoom, region.y, region.maxY());
        return (x1 - x0 + 1) * (y1 - y0 + 1);
    };
    while (z > 0 && count(z) > maxTiles)
        --z;
    if (count(z) > maxTiles) return std::nullopt;

    const auto folder = (source.cacheFolder.empty() ? defaultTileCacheFolder() : source.cacheFolder) /
                        templateKey(source.urlTemplate);
    auto canvas = draw::Canvas::make(width, height, draw::Canvas::Origin::topLeft);
    if (!canvas) return std::nullopt;
    const double tileSpan = span(z);
    const long long tiles = 1LL << z;
    const auto [firstX, lastX] = tileRange(z, region.x, region.maxX());
    const auto [firstY, lastY] = tileRange(z, region.y, region.maxY());
    for (long long ty = std::max(firstY, 0LL); ty <= std::min(lastY, tiles - 1); ++ty) {
        for (long long tx = firstX; tx <= lastX; ++tx) {
            if (stop.stop_requested()) return std::nullopt;
            const long long wrapped = ((tx % tiles) + tiles) % tiles; // across the antimeridian
            const auto picture = tile(source, folder, z, wrapped, ty, stop);
            if (!picture) return std::nullopt;
            const double x = (static_cast<double>(tx) * tileSpan - region.x) / region.width * width;
            const double y = (static_cast<double>(ty) * tileSpan - region.y) / region.height * height;
            canvas->drawImage(*picture,
                              {x, y, tileSpan / region.width * width, tileSpan / region.height * height});
        }
    }
    return canvas->takeImage();
}

} // namespace vexa::geo
