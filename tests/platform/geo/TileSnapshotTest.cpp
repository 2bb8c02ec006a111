#include "platform/geo/TileSnapshot.h"

#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TileServer.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace vexa::geo {
namespace {

// The region of tiles (x0…x0+1, y0…y0+1) at zoom 3, where a tile spans 2^25 map points.
MapRect fourTiles(int x0, int y0) {
    const double span = mapWorldSize / 8;
    return {x0 * span, y0 * span, 2 * span, 2 * span};
}

TEST(TileSnapshot, ComposesCachedTilesWithTheUserAgent) {
    test::TileServer server;
    test::TemporaryFolder cache;
    TileSource source{server.base() + "/{z}/{x}/{y}.png", cache.path(), "VexaEditor-test/1.0", 19};
    const auto picture = tileSnapshot(source, fourTiles(1, 2), 512, 512, {});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 512);
    EXPECT_EQ(server.requests(), 4);
    EXPECT_EQ(server.userAgent(), "VexaEditor-test/1.0");
    auto red = [&](int x, int y) { return picture->row(y)[4 * x + 2]; };
    auto green = [&](int x, int y) { return picture->row(y)[4 * x + 1]; };
    EXPECT_EQ(red(100, 100), 60);
    EXPECT_EQ(green(100, 100), 120);
    EXPECT_EQ(red(400, 400), 120);
    EXPECT_EQ(green(400, 400), 180);

    const auto again = tileSnapshot(source, fourTiles(1, 2), 400, 400, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(server.requests(), 4) << "tiles come from the disk cache";
    EXPECT_EQ(tileURL("https://t.example/{z}/{x}/{y}.png?k=1", 3, 4, 5), "https://t.example/3/4/5.png?k=1");
}

TEST(TileSnapshot, AFetchClearsOnlyOurOldTemporariesFromItsTileFolder) {
    test::TileServer server;
    test::TemporaryFolder cache;
    const TileSource source{server.base() + "/{z}/{x}/{y}.png", cache.path(), "test", 19};
    ASSERT_TRUE(tileSnapshot(source, fourTiles(1, 2), 512, 512, {}));
    const auto templateFolder = std::filesystem::directory_iterator(cache.path())->path();
    // The column the next snapshot fetches into, holding what an earlier fetch
    // killed in it left, and files that are no temporaries of ours.
    const auto column = templateFolder / "3" / "3";
    std::filesystem::create_directories(column);
    struct Planted {
        const char* name;
        bool old;
        bool cleared;
    };
    const Planted planted[] = {
        {".vexa-2.tile.working-0b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b", true, true},
        {".vexa-2.tile.working-1b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b", false,
         false}, // a fetch under way elsewhere
        {".vexa-2.tile.part3735928559", true, false},
        {".vexa-notes.txt", true, false},
        {".vexa-2.tile", true, false},
        {"2.tile.part12", true, false},
    };
    for (const Planted& file : planted) {
        test::writeFile(column / file.name, std::string(file.name));
        if (file.old)
            std::filesystem::last_write_time(
                column / file.name, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10));
    }

    ASSERT_TRUE(tileSnapshot(source, fourTiles(3, 2), 512, 512, {}));

    EXPECT_TRUE(std::filesystem::exists(column / "2.tile"));
    for (const Planted& file : planted) {
        EXPECT_EQ(std::filesystem::exists(column / file.name), !file.cleared) << file.name;
        if (!file.cleared && std::filesystem::exists(column / file.name)) {
            EXPECT_EQ(test::readFile<std::string>(column / file.name), file.name);
        }
    }
}

TEST(TileSnapshot, FailuresGiveNoPicture) {
    test::TileServer server;
    test::TemporaryFolder cache;
    auto snapshot = [&](const std::string& urlTemplate, std::stop_token stop = {}) {
        return tileSnapshot({urlTemplate, cache.path(), "test", 19}, fourTiles(0, 0), 64, 64, stop);
    };
    EXPECT_FALSE(snapshot(""));
    EXPECT_FALSE(snapshot("file:///etc/{z}/{x}/{y}"));
    EXPECT_EQ(server.requests(), 0);
    EXPECT_FALSE(snapshot(server.base() + "/missing/{z}/{x}/{y}.png"));
    EXPECT_FALSE(snapshot(server.base() + "/bad/{z}/{x}/{y}.png"));
    EXPECT_FALSE(snapshot(server.base() + "/bad/{z}/{x}/{y}.png")) << "a broken tile is not kept";
    EXPECT_EQ(server.requests(), 3);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(snapshot(server.base() + "/{z}/{x}/{y}.png", stopped.get_token()));
    EXPECT_FALSE(snapshot("http://127.0.0.1:1/{z}/{x}/{y}.png")) << "nothing listens";
}

TEST(TileSnapshot, OnlyAWebTemplateWithItsThreePlaceholdersSteersAFetch) {
    const std::pair<const char*, bool> cases[] = {
        {"https://tiles.example.org/{z}/{x}/{y}.png", true},
        {"http://127.0.0.1:8080/t/{z}/{x}/{y}.png?key=abc", true},
        {"https://t.example/{y}/{x}/{z}", true},
        {"", false},
        {"file:///tiles/{z}/{x}/{y}.png", false},
        {"ftp://t.example/{z}/{x}/{y}.png", false},
        {"HTTPS://t.example/{z}/{x}/{y}.png", false},
        {"https://{z}.example/{z}/{x}/{y}.png", false},
        {"https://user:secret@t.example/{z}/{x}/{y}.png", false},
        {"https://t.example/{z}/{x}.png", false},
        {"https://t.example/{z}/{x}/{y}/{y}.png", false},
        {"https://t.example/{z}/{x}/{y}.png?s={s}", false},
        {"https://t.example/{z}/{x}/{y}.png}", false},
        {"https://t.example/{z}/{x}/{y} .png", false},
        {"https://t.example/{z}/{x}/{y}.png#frag", false},
        {"https://t.example/{z}/{x}/{y}.png\n", false},
        {"https:///{z}/{x}/{y}.png", false},
        {"https://t.example?{z}/{x}/{y}", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(isTileTemplate(text), valid) << text;
    EXPECT_FALSE(isTileTemplate("https://t.example/" + std::string(3000, 'a') + "/{z}/{x}/{y}"));
    EXPECT_FALSE(isTileTemplate(std::string("https://t.example/{z}/{x}/{y}") + '\0'));
}

TEST(TileSnapshot, CacheFolderFollowsXDG) {
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string previous = saved ? saved : "";
    setenv("XDG_CACHE_HOME", "/var/cache/someone", 1);
    EXPECT_EQ(defaultTileCacheFolder(), "/var/cache/someone/vexa-editor/tiles");
    setenv("XDG_CACHE_HOME", "relative", 1);
    EXPECT_EQ(defaultTileCacheFolder().filename(), "tiles");
    EXPECT_NE(defaultTileCacheFolder().string().find(".cache/vexa-editor"), std::string::npos);
    if (saved)
        setenv("XDG_CACHE_HOME", previous.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

} // namespace
} // namespace vexa::geo
