// Every cache the editor keeps on disk and reads back, damaged every way a disk
// or another program damages it: read without a crash or a hang, and made
// again from its source, since nothing the rider made is in it.
#include "Render/BlankVideo.h"
#include "platform/geo/TileSnapshot.h"
#include "platform/media/FrameGrabber.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TileServer.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>

using namespace vexa;

namespace {

namespace fs = std::filesystem;

// A cache made good: its file, and its reader as the editor runs it, giving
// what went wrong, or nothing when it gave everything a good cache gives.
struct MadeCache {
    fs::path file;
    std::function<std::optional<std::string>()> read;
};

struct CacheKind {
    const char* name;
    // Where the format keeps 32-bit big-endian sizes and counts.
    std::vector<size_t> sizeFields;
    std::function<MadeCache(const fs::path& folder)> make;
};

const CacheKind cacheKinds[] = {
    {"map tile",
     {8, 16, 20}, // the header chunk's length, the picture's width and height
     [](const fs::path& folder) {
         auto server = std::make_shared<test::TileServer>();
         const double span = geo::mapWorldSize / 8; // four tiles at zoom 3
         const geo::TileSource source{server->base() + "/{z}/{x}/{y}.png", folder, "test", 19};
         const auto snapshot = [source, span] {
             return geo::tileSnapshot(source, {span, 2 * span, 2 * span, 2 * span}, 512, 512, {});
         };
         EXPECT_TRUE(snapshot());
         fs::path file;
         for (const auto& entry : fs::recursive_directory_iterator(folder))
             if (entry.path().extension() == ".tile") file = entry.path();
         return MadeCache{file, [server, snapshot] {
                              const auto picture = snapshot();
                              if (!picture) return std::optional<std::string>("no map");
                              // The top-left tile's colour (red 60, green 120), the bottom-right's red.
                              const auto pixel = [&](int x, int c) { return picture->row(x)[4 * x + c]; };
                              if (pixel(100, 2) != 60 || pixel(100, 1) != 120 || pixel(400, 2) != 120)
                                  return std::optional<std::string>("wrong tiles");
                              return std::optional<std::string>();
                          }};
     }},
    {"blank movie",
     {0, 8}, // the first box's size, and what follows it
     [](const fs::path& folder) {
         EXPECT_NO_THROW(BlankVideo(folder).source());
         return MadeCache{folder / BlankVideo::fileName, [folder] {
                              try {
                                  const auto source = BlankVideo(folder).source();
                                  // Its last frame decodes: the whole movie is there.
                                  media::FrameGrabber grabber(folder / BlankVideo::fileName);
                                  const auto last = media::MediaTime::fromSeconds(source.duration - 0.1);
                                  if (source.duration < 1.5 || !last ||
                                      grabber.imageAt(*last).image.width() != 160)
                                      return std::optional<std::string>("a short movie");
                                  return std::optional<std::string>();
                              } catch (const std::exception& error) {
                                  return std::optional<std::string>(error.what());
                              }
                          }};
     }},
};

// The damages of the stored-file table that a binary file can have (NaN, long
// strings and deep nesting are JSON's).
struct CacheDamage {
    const char* name;
    std::function<std::string(const std::string& good, const CacheKind& kind)> damage;
};

const CacheDamage cacheDamages[] = {
    {"empty", [](const std::string&, const CacheKind&) { return std::string(); }},
    {"truncated", [](const std::string& good, const CacheKind&) { return good.substr(0, good.size() / 2); }},
    {"wrong type",
     [](const std::string&, const CacheKind&) { return std::string(R"({"tile": [1, 2, 3]})"); }},
    {"huge numbers",
     [](const std::string& good, const CacheKind& kind) {
         std::string damaged = good;
         for (size_t at : kind.sizeFields)
             damaged.replace(at, 4, "\x7f\xff\xff\xf0");
         return damaged;
     }},
    {"50 MB", [](const std::string& good, const CacheKind&) { return good + std::string(50 << 20, '\0'); }},
    {"noise",
     [](const std::string& good, const CacheKind&) {
         std::mt19937 random(7);
         std::string noise(good.size(), '\0');
         for (char& byte : noise)
             byte = static_cast<char>(random());
         return noise;
     }},
};

TEST(BadCaches, ADamagedCacheIsReadWithoutACrashAndMadeAgain) {
    for (const CacheKind& kind : cacheKinds) {
        for (const CacheDamage& damage : cacheDamages) {
            const std::string where = std::string(kind.name) + ", " + damage.name;
            test::TemporaryFolder folder;
            const MadeCache cache = kind.make(folder.path());
            ASSERT_TRUE(fs::is_regular_file(cache.file)) << where;
            const auto good = test::readFile<std::string>(cache.file);
            test::writeFile(cache.file, damage.damage(good, kind));
            EXPECT_EQ(cache.read(), std::nullopt) << where;
            EXPECT_EQ(cache.read(), std::nullopt) << where << ", read again";
            EXPECT_LT(fs::file_size(cache.file), good.size() + (1 << 20)) << where << ": the damage stayed";
        }
        // A folder in the file's place stops even root: no answer then, but no crash.
        test::TemporaryFolder folder;
        const MadeCache cache = kind.make(folder.path());
        fs::remove(cache.file);
        fs::create_directories(cache.file / "inside");
        cache.read();
        EXPECT_TRUE(fs::exists(cache.file / "inside")) << kind.name;
    }
}

} // namespace
