/*
 * Answers HTTP requests for made-up map tiles on the loopback interface. The constructor opens the
 * listener and learns its port before starting the thread, so the address is usable once
 * construction ends. That thread handles one connection at a time: one read, one reply, then
 * close. The request count is atomic and the user agent is guarded by a lock, because the test
 * reads them while the thread writes.
 */
#include "support/TileServer.h"

#include "platform/draw/Canvas.h"
#include "platform/draw/PNGFile.h"
#include "support/FileBytes.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace vexa::test {

TileServer::TileServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one, and getsockname reads it back
    // below.
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

// On Linux the shutdown makes a waiting accept fail, which ends serve. The join then keeps the
// members alive until the thread has finished with them.
TileServer::~TileServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
}

std::string TileServer::userAgent() const {
    std::lock_guard guard(lock_);
    return userAgent_;
}

void TileServer::serve() {
    for (;;) {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        // A client that never sends holds the server no longer than this.
        const timeval limit{5, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[4096];
        const ssize_t got = recv(connection, buffer, sizeof buffer - 1, 0);
        const std::string request(buffer, got > 0 ? static_cast<size_t>(got) : 0);
        // Counted before the reply goes out, so a client holding its answer is already included. A
        // connection that sent nothing counts too.
        ++requests_;
        answer(connection, request);
        close(connection);
    }
}

void TileServer::answer(int connection, const std::string& request) {
    std::istringstream lines(request);
    std::string method, path, line;
    lines >> method >> path;
    while (std::getline(lines, line))
        if (line.starts_with("User-Agent: ")) {
            std::lock_guard guard(lock_);
            // getline leaves the '\r' of the line ending, which is cut off here. In "User-Agent:
            // abc\r" it stands at 15, so 15 − 12 = 3 characters are kept.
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
    const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body;
    // Without MSG_NOSIGNAL, a client that has already hung up would raise SIGPIPE and end the
    // whole test process.
    send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
}

// The colour tells a test which tile it got: x = 2 gives red 120. The picture passes through a
// file named after x and y, so a repeated request overwrites its own file.
std::string TileServer::tilePNG(int x, int y) {
    auto canvas = draw::Canvas::make(256, 256, draw::Canvas::Origin::topLeft);
    canvas->fill(draw::Path::rect({0, 0, 256, 256}), {x * 60 / 255.0, y * 60 / 255.0, 0, 1});
    const auto file = folder_.path() / ("t" + std::to_string(x) + "-" + std::to_string(y) + ".png");
    draw::writePNG(canvas->takeImage(), file);
    return readFile<std::string>(file);
}

} // namespace vexa::test
