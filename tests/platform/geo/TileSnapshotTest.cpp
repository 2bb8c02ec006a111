#include "platform/geo/TileSnapshot.h"

#include "platform/draw/Canvas.h"
#include "platform/draw/PNGFile.h"
#include "support/Fixtures.h"

#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vexa::geo {
namespace {

// A tile server on 127.0.0.1 for the length of a test. "/z/x/y.png" answers a
// 256-pixel PNG whose red is x × 60 and green y × 60; "/bad/..." answers bytes
// that are no picture and "/missing/..." a 404.
class TileServer {
  public:
    TileServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 16);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TileServer() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }
    std::string userAgent() const {
        std::lock_guard guard(lock_);
        return userAgent_;
    }

  private:
    void serve() {
        for (;;) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            char buffer[4096];
            const ssize_t got = recv(connection, buffer, sizeof buffer - 1, 0);
            const std::string request(buffer, got > 0 ? static_cast<size_t>(got) : 0);
            ++requests_;
            answer(connection, request);
            close(connection);
        }
    }
    void answer(int connection, const std::string& request) {
        std::istringstream lines(request);
        std::string method, path, line;
        lines >> method >> path;
        while (std::getline(lines, line))
            if (line.starts_with("User-Agent: ")) {
                std::lock_guard guard(lock_);
                userAgent_ = line.substr(12, line.find('\r') - 12);
            }
        std::string status = "200 OK", body;
        int z = 0, x = 0, y = 0;
        if (path.starts_with("/missing/"))
            status = "404 Not Found";
        else if (path.starts_with("/bad/"))
            body = "<html>not a tile</html>";
        else if (std::sscanf(path.c_str(), "/%d/%d/%d.png", &z, &x, &y) == 3)
            body = tilePNG(x, y);
        else
            status = "404 Not Found";
        const std::string reply = "HTTP/1.1 " + status +
                                  "\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body;
        send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    std::string tilePNG(int x, int y) {
        auto canvas = draw::Canvas::make(256, 256, draw::Canvas::Origin::topLeft);
        canvas->fill(draw::Path::rect({0, 0, 256, 256}), {x * 60 / 255.0, y * 60 / 255.0, 0, 1});
        const auto file = folder_ / ("t" + std::to_string(x) + "-" + std::to_string(y) + ".png");
        draw::writePNG(canvas->takeImage(), file);
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    test::TemporaryFolder folder_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> requests_ = 0;
    mutable std::mutex lock_;
    std::string userAgent_;
};

// The region of tiles (x0…x0+1, y0…y0+1) at zoom 3, where a tile spans 2^25 map points.
MapRect fourTiles(int x0, int y0) {
    const double span = mapWorldSize / 8;
    return {x0 * span, y0 * span, 2 * span, 2 * span};
}

TEST(TileSnapshot, ComposesCachedTilesWithTheUserAgent) {
    TileServer server;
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

TEST(TileSnapshot, FailuresGiveNoPicture) {
    TileServer server;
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
